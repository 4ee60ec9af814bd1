/*
 * Keeps repeats out of the batch list by comparing path keys. One set is filled with the keys of
 * the listed entries, and each new path is added only when its key goes into that set.
 */
#include "app/movie_list.h"

#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "platform/ui/list_controls.h"

namespace app {

namespace fs = std::filesystem;

std::string MoviePathKey(const std::string& path)
{
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(fs::path(path), ec);
    if (!ec)
        return canonical.string();
    // weakly_canonical failed, so ec is set. The path is made absolute instead, and if that fails
    // too, the path as given is normalized lexically.
    const fs::path absolute = fs::absolute(fs::path(path), ec);
    return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

int AddMoviePaths(ui::TListBox& list, const std::vector<std::string>& paths, const std::function<void()>& beforeEach)
{
    // The keys of the listed files, made once: a folder tree can bring thousands of paths.
    std::unordered_set<std::string> listed;
    for (int i = 0; i < list.Count(); ++i)
        listed.insert(MoviePathKey(list.Item(i)));
    int added = 0;
    for (const std::string& path : paths) {
        if (beforeEach)
            beforeEach();
        // insert reports false for a key already present, so a repeat later in paths is skipped
        // just like one already listed.
        if (listed.insert(MoviePathKey(path)).second) {
            list.Add(path);
            ++added;
        }
    }
    return added;
}

}  // namespace app
