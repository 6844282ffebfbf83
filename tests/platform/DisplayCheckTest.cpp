// Whether the GUI can start: the platform asked for and the display it needs.
#include "platform/DisplayCheck.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace qv {
namespace {

TEST(DisplayCheck, APlatformThatNeedsADisplayIsRefusedWithoutOne) {
    // A named platform decides which display counts. xcb is refused when only WAYLAND_DISPLAY is
    // set, while the list wayland;xcb starts on DISPLAY alone, since one usable entry is enough.
    // The -platform argument beats QT_QPA_PLATFORM, so the last case is refused although the
    // variable says offscreen.
    struct Case {
        std::map<std::string, QString> env;
        QStringList arguments;
        bool starts;
    } const cases[] = {
        {{}, {}, false},
        {{{"DISPLAY", ":0"}}, {}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "xcb"}}, {}, false},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":1"}}, {}, true},
        {{}, {"-platform", "offscreen"}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {"-platform", "xcb"}, false},
    };
    for (const Case& c : cases) {
        QStringList args{QStringLiteral("qv09")};
        args += c.arguments;
        // The environment comes in through this lookup, so the result does not depend on the
        // display of the machine running the test. An unset variable gives a null string.
        const QString why = missingDisplay(args, [&](const char* name) {
            auto it = c.env.find(name);
            return it == c.env.end() ? QString() : it->second;
        });
        EXPECT_EQ(why.isEmpty(), c.starts) << args.join(' ').toStdString() << " " << why.toStdString();
    }
}

}  // namespace
}  // namespace qv
