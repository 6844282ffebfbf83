/*
 * Translates between option strings, machine builds and printable names, with no state kept
 * between calls.
 */
#include "sim/MachineProfile.h"

namespace qv {

MachineProfile profileOfOptionString(QByteArrayView s) {
    if (s == QByteArrayView("0111111110")) return MachineProfile::ReferenceBuild;
    if (s == QByteArrayView("6666666666")) return MachineProfile::SixUnits;
    if (s == QByteArrayView("1111111111")) return MachineProfile::FiveUnitsAlternative;
    // The comparisons cover the whole string, length included, so "0111111110" with a trailing
    // blank also ends up here.
    return MachineProfile::FiveUnits;
}

const char* profileName(MachineProfile p) {
    switch (p) {
    case MachineProfile::ReferenceBuild: return "reference build";
    case MachineProfile::FiveUnits: return "five units";
    case MachineProfile::FiveUnitsAlternative: return "five units, alternative";
    case MachineProfile::SixUnits: return "six units";
    }
    return "?";
}

}  // namespace qv
