// The browser libraries screens name: every file each brings exists in the
// build's "files" folder, each comes once, and a library comes after those it
// needs (jQuery before its plug-ins).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "web/browser_libraries.hpp"

namespace vbi {
namespace {

using web::Library;

// File paths are resolved against the folder that holds the server binary, where the build lays
// out the "files" tree the URLs name.
const std::filesystem::path kBuild = std::filesystem::path(VBI_SERVER_BINARY).parent_path();

// Returns the index of file in files, or files.size() when it is absent, because std::find returns
// end() in that case.
size_t position(const std::vector<std::string>& files, const std::string& file) {
    return static_cast<size_t>(std::find(files.begin(), files.end(), file) - files.begin());
}

TEST(BrowserLibraries, EveryFileIsInTheFilesFolder) {
    // Relies on Library's values running from 0 up to Catalog with no gaps. It asks for each
    // library alone and checks every URL it brings. The leading "/" is stripped so the path joins
    // under kBuild.
    for (int l = 0; l <= static_cast<int>(Library::Catalog); ++l)
        for (const std::string& file : web::libraryFiles({static_cast<Library>(l)}))
            EXPECT_TRUE(std::filesystem::is_regular_file(kBuild / file.substr(1))) << "library " << l << ": " << file;
}

TEST(BrowserLibraries, ComeOnceAndAfterWhatTheyNeed) {
    const std::string jquery = "/files/vendor/jquery/dist/jquery.min.js";
    const std::string tabulator = "/files/vendor/tabulator-tables/dist/js/tabulator.min.js";
    struct Case {
        std::vector<Library> asked;
        std::vector<std::pair<std::string, std::string>> before;  // first, then second
    };
    // Each case names libraries together with the pairs that must appear in that order. Order is
    // checked only between the files listed, not across the whole list.
    const Case cases[] = {
        {{Library::Circle, Library::DebouncedResize, Library::JQueryUi},
         {{jquery, "/files/js/widget_circle.min.js"}, {jquery, "/files/js/jquery.debouncedresize.js"}, {jquery, "/files/js/jquery-ui.min.js"}}},
        {{Library::Catalog, Library::Grid},
         {{tabulator, "/files/js/veltrimaxBI-grid.js"}, {"/files/js/veltrimaxBI-grid.js", "/files/js/veltrimaxBI-cadastro.js"},
          {"/files/vendor/bootstrap-icons/font/bootstrap-icons.min.css", "/files/js/veltrimaxBI-cadastro.js"}}},
        {{Library::SqlEditor}, {{"/files/vendor/codemirror/lib/codemirror.js", "/files/vendor/codemirror/mode/sql/sql.js"}}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> files = web::libraryFiles(c.asked);
        // Each file must occur exactly once, even when two requested libraries both need the same
        // file, such as jQuery.
        for (const std::string& file : files) EXPECT_EQ(std::count(files.begin(), files.end(), file), 1) << file;
        for (const auto& [first, second] : c.before) {
            // Asserted first, so that a missing second file ends the test there rather than being
            // compared against files.size().
            ASSERT_LT(position(files, second), files.size()) << second;
            EXPECT_LT(position(files, first), position(files, second)) << first << " before " << second;
        }
    }
    // Asking for no library yields no files at all.
    EXPECT_TRUE(web::libraryFiles({}).empty());
}

}  // namespace
}  // namespace vbi
