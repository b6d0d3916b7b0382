// Input expansion. Paths are handled lexically (no symlink resolution), so the
// relative paths in a report are the ones the user can recognise, and report
// order depends only on those paths, never on argument or directory order.
#include "cmd/inputs.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cmd/os_error.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::cmd {

namespace {

std::string joinPath(std::string_view dir, std::string_view name) {
    std::string out(dir);
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

FileEntry makeEntry(std::string absPath, std::string_view workDir) {
    FileEntry e;
    e.relPath = normalizeRelativePath(absPath, workDir);
    e.sortKey = asciiLower(e.relPath);
    e.path = std::move(absPath);
    return e;
}

// Names of a folder's entries in byte order, "." and ".." left out.
bool readDirNames(const std::string& dir, std::vector<std::string>& names, std::string& error) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        error = osError("open", dir, errno);
        return false;
    }
    errno = 0;
    while (const dirent* ent = ::readdir(d)) {
        const std::string_view name = ent->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    const int readErr = errno;
    ::closedir(d);
    if (readErr != 0) {
        error = osError("readdirent", dir, readErr);
        return false;
    }
    std::sort(names.begin(), names.end());
    return true;
}

bool walkFolder(const std::string& dir, std::string_view workDir, CollectedFiles& out) {
    std::vector<std::string> names;
    if (!readDirNames(dir, names, out.error)) return false;
    for (const auto& name : names) {
        const std::string child = joinPath(dir, name);
        struct stat st {};
        if (::lstat(child.c_str(), &st) != 0) {
            out.error = osError("lstat", child, errno);
            return false;
        }
        if (S_ISLNK(st.st_mode)) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!walkFolder(child, workDir, out)) return false;
            continue;
        }
        if (isXMLPath(name)) out.entries.push_back(makeEntry(child, workDir));
    }
    return true;
}

}  // namespace

std::string currentFolder() {
    std::string buf(4096, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

bool isXMLPath(std::string_view path) {
    const std::size_t sep = path.find_last_of("/\\");
    const std::string_view base = sep == std::string_view::npos ? path : path.substr(sep + 1);
    const std::size_t dot = base.rfind('.');
    if (dot == std::string_view::npos) return false;
    return textutil::EqualFold(base.substr(dot), ".xml");
}

std::string cleanPath(std::string_view path) {
    if (path.empty()) return ".";
    const bool rooted = path[0] == '/';
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t next = std::min(path.find('/', i), path.size());
        const std::string_view elem = path.substr(i, next - i);
        i = next + 1;
        if (elem.empty() || elem == ".") continue;
        if (elem == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!rooted) {
                parts.push_back(elem);  // a relative path may climb above its start
            }
            continue;  // "/.." is "/"
        }
        parts.push_back(elem);
    }
    std::string out = rooted ? "/" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += '/';
        out += parts[k];
    }
    return out.empty() ? "." : out;
}

std::string cleanAbsPath(std::string_view path) {
    if (!path.empty() && path[0] == '/') return cleanPath(path);
    const std::string cwd = currentFolder();
    if (cwd.empty()) return cleanPath(path);
    return cleanPath(joinPath(cwd, path));
}

std::string normalizeRelativePath(std::string_view path, std::string_view base) {
    const std::string target = cleanAbsPath(path);
    const std::string from = cleanAbsPath(base.empty() ? std::string_view(".") : base);
    if (target == from) return ".";
    // Without a current folder one of the two may have stayed relative; an
    // absolute path has no path relative to "." and is then reported whole.
    const bool rooted = target[0] == '/';
    if (rooted != (from[0] == '/')) return target;
    // Split into elements and climb from the first difference.
    auto split = [](std::string_view p) {
        std::vector<std::string_view> parts;
        std::size_t i = 0;
        while (i < p.size()) {
            const std::size_t next = std::min(p.find('/', i), p.size());
            const std::string_view elem = p.substr(i, next - i);
            if (!elem.empty() && elem != ".") parts.push_back(elem);
            i = next + 1;
        }
        return parts;
    };
    const auto t = split(target);
    const auto b = split(from);
    std::size_t common = 0;
    while (common < t.size() && common < b.size() && t[common] == b[common]) ++common;
    std::string rel;
    for (std::size_t k = common; k < b.size(); ++k) {
        // Climbing out of a relative base that itself climbs leads nowhere known.
        if (b[k] == "..") return target;
        rel += rel.empty() ? ".." : "/..";
    }
    for (std::size_t k = common; k < t.size(); ++k) {
        if (!rel.empty()) rel += '/';
        rel += t[k];
    }
    rel = cleanPath(rel);
    if (rel.rfind("./", 0) == 0) rel.erase(0, 2);
    return rel;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

void sortPaths(std::vector<FileEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FileEntry& a, const FileEntry& b) { return a.sortKey < b.sortKey; });
}

CollectedFiles collectXMLFiles(const std::string& folder, const std::string& workDir) {
    CollectedFiles out;
    const std::string root = cleanAbsPath(folder);
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0) {
        out.error = osError("lstat", root, errno);
        return out;
    }
    // The root itself may resolve to a link (a typed "dir/" follows it, the
    // cleaned "dir" does not): like any other link, it is not followed.
    if (S_ISDIR(st.st_mode)) {
        if (!walkFolder(root, workDir, out)) out.entries.clear();
    } else if (!S_ISLNK(st.st_mode) && isXMLPath(root)) {
        out.entries.push_back(makeEntry(root, workDir));
    }
    return out;
}

ExpandedInputs expandInputPaths(const std::vector<std::string>& args, const std::string& workDir,
                                std::FILE* notices) {
    ExpandedInputs out;
    auto fail = [&out](errors::ExitCode code, std::string message) {
        out.entries.clear();
        out.code = code;
        out.error = std::move(message);
        return out;
    };
    for (const auto& arg : args) {
        if (textutil::IsBlank(arg)) return fail(errors::kExitUsage, "empty path provided");
        struct stat st {};
        if (::lstat(arg.c_str(), &st) != 0) return fail(errors::kExitIO, osError("lstat", arg, errno));
        if (S_ISLNK(st.st_mode)) {
            std::fprintf(notices, "Pominieto dowiazanie symboliczne: %s\nSkipping symbolic link: %s\n", arg.c_str(),
                         arg.c_str());
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            CollectedFiles found = collectXMLFiles(arg, workDir);
            if (!found.error.empty()) return fail(errors::kExitIO, std::move(found.error));
            for (auto& e : found.entries) out.entries.push_back(std::move(e));
            continue;
        }
        if (!isXMLPath(arg)) return fail(errors::kExitUsage, "non-XML input: " + arg);
        out.entries.push_back(makeEntry(cleanAbsPath(arg), workDir));
    }
    return out;
}

}  // namespace valmoro::cmd
