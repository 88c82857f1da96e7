// Phones from the user-agent: phones get the phone screens, tablets the desktop.
#include <gtest/gtest.h>

#include "web/platform.hpp"

namespace vbi::web {
namespace {

// The phone and tablet flags for each agent string. Both the iPad agent, though it says "Mobile",
// and the Android agent without "Mobile" count as tablets. The empty agent is neither a phone nor
// a tablet.
TEST(PlataformaDoAgente, TellsPhonesFromTabletsAndDesktops) {
    const struct {
        const char* agent;
        bool celular;
        bool tablet;
    } cases[] = {
        {"Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 Chrome/120.0 Mobile Safari/537.36", true, false},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148", true, false},
        {"Mozilla/5.0 (Windows Phone 10.0; Android 6.0.1) Edge/15.0 Mobile", true, false},
        {"Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148 Safari/604.1", false, true},
        {"Mozilla/5.0 (Linux; Android 13; SM-X700) AppleWebKit/537.36 Chrome/120.0 Safari/537.36", false, true},
        {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120.0 Safari/537.36", false, false},
        {"", false, false},
    };
    // Each case is checked on both flags, with the agent string in the message.
    for (const auto& c : cases) {
        const Plataforma p = plataformaDoAgente(c.agent);
        EXPECT_EQ(p.celular, c.celular) << c.agent;
        EXPECT_EQ(p.tablet, c.tablet) << c.agent;
    }
}

}  // namespace
}  // namespace vbi::web
