#pragma once
// The libpq form of the connection settings.
#include <string>

#include "base/database_settings.hpp"

namespace vbi::db {

// libpq connection string for the settings; throws DbError (08001) when the
// address is empty or not of the form ConnectionSettings describes.
std::string toConninfo(const ConnectionSettings& settings);

}  // namespace vbi::db
