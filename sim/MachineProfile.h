#pragma once

#include <QByteArrayView>

namespace qv {

// The PLC programs of the machine builds, told apart by the option string of
// settings file 44 record 24: the reference build "0111111110" (hands not
// coordinated), six units "6666666666", the alternative build "1111111111",
// and every other string: five units with coordinated hands.
enum class MachineProfile { ReferenceBuild, FiveUnits, FiveUnitsAlternative, SixUnits };

MachineProfile profileOfOptionString(QByteArrayView optionString);
const char* profileName(MachineProfile profile);

}  // namespace qv
