#include "dashboard/dashboard_view.hpp"

namespace vbi {

// The dashboard view stacked for a phone: same widgets, filters and queries.
class TfmDashboardMobile : public dashboard::TfmDashboard {
public:
    TfmDashboardMobile() : TfmDashboard(true) {}
};

VBI_REGISTER_SCREEN(TfmDashboardMobile);

}  // namespace vbi
