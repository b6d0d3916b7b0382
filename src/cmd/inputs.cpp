// Input expansion. Paths are handled lexically (no symlink resolution), so the
// relative paths in a report are the ones the user can recognise, and report
// order depends only on those paths, never on argument or directory order.
#include "cmd/inputs.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>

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

// The path the reports name a file by: relative to the working folder, or,
// without one (an argument given as an absolute path, or a working folder
// that cannot be known), the path itself.
std::string reportedPath(const std::string& absPath, std::string_view workDir) {
    return workDir.empty() ? absPath : normalizeRelativePath(absPath, workDir);
}

FileEntry makeEntry(const std::string& absPath, std::string_view workDir, PathBlocks& blocks) {
    FileEntry e;
    blocks.Place(e, absPath);
    e.SetRelPath(reportedPath(absPath, workDir));
    return e;
}

FileIdentity identityOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// An entry listed a moment ago that is no longer there (or whose folder was
// replaced by a file): a folder in use changes under the walk, which is not an
// error of the input.
bool vanished(int err) { return err == ENOENT || err == ENOTDIR; }

// Names of a folder's entries in byte order, "." and ".." left out; on failure
// the errno of the failing call.
int readDirNames(const std::string& dir, std::vector<std::string>& names, std::string_view& failedOp) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        failedOp = "open";
        return errno;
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
        failedOp = "readdirent";
        return readErr;
    }
    std::sort(names.begin(), names.end());
    return 0;
}

void walkFolder(const std::string& dir, std::string_view workDir, CollectedFiles& out);

// The entries of a folder already listed, in the order of `names`.
void walkEntries(const std::string& dir, const std::vector<std::string>& names, std::string_view workDir,
                 CollectedFiles& out) {
    for (const auto& name : names) {
        const std::string child = joinPath(dir, name);
        struct stat st {};
        if (::lstat(child.c_str(), &st) != 0) {
            const int err = errno;
            if (!vanished(err)) out.problems.push_back(osError("lstat", reportedPath(child, workDir), err));
            continue;
        }
        if (S_ISLNK(st.st_mode)) continue;
        if (S_ISDIR(st.st_mode)) {
            walkFolder(child, workDir, out);
            continue;
        }
        if (isXMLPath(name)) {
            out.entries.push_back(makeEntry(child, workDir, out.blocks));
            out.entries.back().foundInFolder = true;
            out.entries.back().listedRegular = S_ISREG(st.st_mode);
            out.identities.push_back(identityOf(st));
        }
    }
}

void walkFolder(const std::string& dir, std::string_view workDir, CollectedFiles& out) {
    std::vector<std::string> names;
    std::string_view failedOp;
    if (const int err = readDirNames(dir, names, failedOp); err != 0) {
        if (!vanished(err)) out.problems.push_back(osError(failedOp, reportedPath(dir, workDir), err));
        return;
    }
    walkEntries(dir, names, workDir, out);
}

void printLinkNotice(std::FILE* notices, const std::string& arg) {
    const std::string shown = textutil::EscapeName(arg);
    std::fprintf(notices, "Pominieto dowiazanie symboliczne: %s\nSkipping symbolic link: %s\n", shown.c_str(),
                 shown.c_str());
}

// "dir/" or "dir/." name what a link "dir" points to, so the status of the
// argument as typed is a folder's; the folder walk starts from the cleaned
// path, the link itself, which is not followed.
bool namesLinkedFolder(const std::string& arg) {
    struct stat st {};
    return ::lstat(cleanPath(arg).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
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

// Paths go into blocks of this size (a longer one gets a block of its own).
constexpr std::size_t kPathBlockBytes = 64 * 1024;

void PathBlocks::Place(FileEntry& entry, std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
    const std::string_view name = path.substr(folder.size());
    // The files of a folder come one after another: its path is written once.
    bool folderHere = current_ && std::string_view(*current_).substr(folderAt_, folderSize_) == folder;
    if (!current_ || current_->capacity() - current_->size() < name.size() + (folderHere ? 0 : folder.size())) {
        current_ = std::make_shared<std::string>();
        current_->reserve(std::max(kPathBlockBytes, path.size()));
        folderHere = false;
    }
    // Within the reserved room: the block never moves.
    if (!folderHere) {
        folderAt_ = static_cast<std::uint32_t>(current_->size());
        folderSize_ = static_cast<std::uint32_t>(folder.size());
        current_->append(folder);
    }
    entry.folderAt = folderAt_;
    entry.folderSize = folderSize_;
    entry.nameAt = static_cast<std::uint32_t>(current_->size());
    entry.nameSize = static_cast<std::uint32_t>(name.size());
    current_->append(name);
    entry.pathBlock = current_;
}

std::string FileEntry::Path() const {
    std::string path;
    path.reserve(std::size_t{folderSize} + nameSize);
    path.append(Folder());
    path.append(Name());
    return path;
}

FileEntry::FileEntry(std::string_view absolute, std::string relative) {
    PathBlocks own;
    own.Place(*this, absolute);
    SetRelPath(std::move(relative));
}

std::string FileEntry::RelPath() const {
    if (relOwn) return *relOwn;
    const std::string path = Path();
    std::string out;
    out.reserve(3 * std::size_t{relUps} + path.size() - relAt);
    for (std::uint16_t i = 0; i < relUps; ++i) out += "../";
    out.append(path.substr(relAt));
    return out;
}

void FileEntry::SetRelPath(std::string relative) {
    const std::string path = Path();
    std::string_view rest = relative;
    std::size_t ups = 0;
    while (rest.starts_with("../")) {
        rest.remove_prefix(3);
        ++ups;
    }
    if (ups <= UINT16_MAX && path.ends_with(rest)) {
        relUps = static_cast<std::uint16_t>(ups);
        relAt = static_cast<std::uint32_t>(path.size() - rest.size());
        relOwn.reset();
    } else {
        relOwn = std::make_unique<std::string>(std::move(relative));
    }
}

namespace {

// The relative path of an entry read one byte at a time, without making it:
// its "../", then the end of its folder and its name.
class RelBytes {
public:
    explicit RelBytes(const FileEntry& e) {
        if (e.relOwn) {
            name_ = *e.relOwn;
            return;
        }
        ups_ = 3 * std::size_t{e.relUps};
        const std::string_view folder = e.Folder();
        const std::string_view name = e.Name();
        if (e.relAt < folder.size()) {
            folder_ = folder.substr(e.relAt);
            name_ = name;
        } else {
            name_ = name.substr(std::min<std::size_t>(e.relAt - folder.size(), name.size()));
        }
    }
    std::size_t size() const { return ups_ + folder_.size() + name_.size(); }
    char operator[](std::size_t i) const {
        if (i < ups_) return "../"[i % 3];
        i -= ups_;
        return i < folder_.size() ? folder_[i] : name_[i - folder_.size()];
    }

private:
    std::size_t ups_ = 0;
    std::string_view folder_;
    std::string_view name_;
};

}  // namespace

bool RelPathBefore(const FileEntry& a, const FileEntry& b) {
    return textutil::AsciiLowerBefore(RelBytes(a), RelBytes(b));
}

// The entries' places are sorted, with the keys compared as they are read, and
// the entries then moved into their places in the list itself: a long list
// is never held twice.
namespace {

// The places of the entries in sorted order.
std::vector<std::size_t> sortedOrder(const FileEntries& entries) {
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&entries](std::size_t a, std::size_t b) {
        return RelPathBefore(entries[a], entries[b]);
    });
    return order;
}

// Entry order[i] goes to place i, one cycle of places at a time (order is used up).
void applyOrder(FileEntries& entries, std::vector<std::size_t>& order) {
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        FileEntry held = std::move(entries[start]);
        std::size_t place = start;
        while (order[place] != start) {
            const std::size_t from = order[place];
            entries[place] = std::move(entries[from]);
            order[place] = place;
            place = from;
        }
        entries[place] = std::move(held);
        order[place] = place;
    }
}

}  // namespace

void sortPaths(FileEntries& entries) {
    std::vector<std::size_t> order = sortedOrder(entries);
    applyOrder(entries, order);
}

void sortPaths(ExpandedInputs& inputs) {
    std::vector<std::size_t> order = sortedOrder(inputs.entries);
    if (inputs.identities.size() == order.size()) {
        std::vector<FileIdentity> sorted(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) sorted[i] = inputs.identities[order[i]];
        inputs.identities = std::move(sorted);
    }
    applyOrder(inputs.entries, order);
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
        // The named folder itself must be readable; only what lies below it
        // may change or be unreadable without ending the expansion.
        std::vector<std::string> names;
        std::string_view failedOp;
        if (const int err = readDirNames(root, names, failedOp); err != 0) {
            out.error = osError(failedOp, root, err);
            return out;
        }
        walkEntries(root, names, workDir, out);
    } else if (!S_ISLNK(st.st_mode) && isXMLPath(root)) {
        out.entries.push_back(makeEntry(root, workDir, out.blocks));
        out.identities.push_back(identityOf(st));
    }
    return out;
}

// The entries' places sorted by identity (and by place within one) find the
// repeats with a few bytes an entry, where a set of identities would take a
// node each.
void dropRepeatedFiles(ExpandedInputs& inputs) {
    FileEntries& entries = inputs.entries;
    const std::vector<FileIdentity>& ids = inputs.identities;
    std::vector<std::size_t> byIdentity;
    if (ids.size() == entries.size()) {
        byIdentity.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (ids[i].device != 0 || ids[i].inode != 0) byIdentity.push_back(i);  // unknown: kept
        }
    }
    const auto identity = [&ids](std::size_t i) { return std::pair{ids[i].device, ids[i].inode}; };
    std::sort(byIdentity.begin(), byIdentity.end(), [&identity](std::size_t a, std::size_t b) {
        return identity(a) != identity(b) ? identity(a) < identity(b) : a < b;
    });
    std::vector<bool> repeated(entries.size(), false);
    for (std::size_t k = 1; k < byIdentity.size(); ++k) {
        if (identity(byIdentity[k]) == identity(byIdentity[k - 1])) repeated[byIdentity[k]] = true;
    }
    std::vector<std::size_t>().swap(byIdentity);
    std::vector<FileIdentity>().swap(inputs.identities);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (repeated[i]) continue;
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.resize(kept);
}

ExpandedInputs expandInputPaths(const std::vector<std::string>& args, const std::string& workDir,
                                std::FILE* notices) {
    ExpandedInputs out;
    PathBlocks named;  // the paths of the files named one by one
    auto fail = [&out](errors::ExitCode code, std::string message) {
        out.entries.clear();
        out.identities.clear();
        out.problems.clear();
        out.code = code;
        out.error = std::move(message);
        return std::move(out);
    };
    for (const auto& arg : args) {
        if (textutil::IsBlank(arg)) return fail(errors::kExitUsage, "empty path provided");
        // A path given absolute is reported as given (cleaned), and so are the
        // files found below a folder given so: the reports name a file the
        // way its user named it.
        const std::string& base = arg[0] == '/' ? std::string() : workDir;
        struct stat st {};
        if (::lstat(arg.c_str(), &st) != 0) return fail(errors::kExitIO, osError("lstat", arg, errno));
        if (S_ISLNK(st.st_mode) || (S_ISDIR(st.st_mode) && namesLinkedFolder(arg))) {
            printLinkNotice(notices, arg);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            CollectedFiles found = collectXMLFiles(arg, base);
            if (!found.error.empty()) return fail(errors::kExitIO, std::move(found.error));
            if (out.entries.empty()) {
                out.entries = std::move(found.entries);
                out.identities = std::move(found.identities);
            } else {
                for (auto& e : found.entries) out.entries.push_back(std::move(e));
                out.identities.insert(out.identities.end(), found.identities.begin(), found.identities.end());
            }
            for (auto& p : found.problems) out.problems.push_back(std::move(p));
            continue;
        }
        if (!isXMLPath(arg)) return fail(errors::kExitUsage, "non-XML input: " + textutil::EscapeName(arg));
        out.entries.push_back(makeEntry(cleanAbsPath(arg), base, named));
        out.identities.push_back(identityOf(st));
    }
    return out;
}

}  // namespace valmoro::cmd
