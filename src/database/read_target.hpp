#pragma once
// Where an analyst's read-only statement may run.
namespace vbi::db {

enum class Destino {
    // The primary: statements whose author must see the latest write (the
    // designers' test runs) and everything that is not an analyst's read.
    Principal,
    // A standby in good health when there is one (standbys.hpp), else the
    // primary: what users read on dashboards, filters and notifications.
    Leitura,
};

}  // namespace vbi::db
