#include "payload.h"

#include <algorithm>
#include <vector>

#include "paths.h"

namespace payload {
namespace {

const Entry* lookup(const Tree& tree, const std::string& path) {
  for (size_t i = 0; i < tree.count; i++) {
    if (path == tree.entries[i].path) return &tree.entries[i];
  }
  return nullptr;
}

os::Error walkFrom(const Tree& tree, const std::string& path, const Step& step) {
  const Entry* e = lookup(tree, path);
  if (!e) return step(path, false, "open " + path + ": file does not exist");
  os::Error err = step(path, e->dir, os::Error());
  if (!err.empty() || !e->dir) return err;

  const std::string prefix = path + "/";
  std::vector<std::string> names;
  for (size_t i = 0; i < tree.count; i++) {
    const std::string p = tree.entries[i].path;
    if (p.compare(0, prefix.size(), prefix) == 0 && p.find('/', prefix.size()) == std::string::npos) {
      names.push_back(p.substr(prefix.size()));
    }
  }
  std::sort(names.begin(), names.end());  // std::string compares bytes as unsigned
  for (const std::string& name : names) {
    err = walkFrom(tree, prefix + name, step);
    if (!err.empty()) return err;
  }
  return os::Error();
}

// Each file is written under this name in its folder and moved over its own
// name once complete, so a write that fails (a full disk) leaves the old file
// whole. Files are written one at a time, so one name serves for all. An 8.3
// name: Windows creates no folder whose path leaves no room for one, so where
// the folder could be made the temporary file fits too.
const char kTempName[] = "~veltor.tmp";

std::string windowsForm(std::string rel) {
  std::replace(rel.begin(), rel.end(), '/', '\\');
  return rel;
}

}  // namespace

os::Error walk(const Tree& tree, const std::string& root, const Step& step) {
  return walkFrom(tree, root, step);
}

os::Error readFile(const Tree& tree, const std::string& path, std::string* bytes) {
  const Entry* e = lookup(tree, path);
  if (!e || e->dir) return "read " + path + ": not a file of the payload";
  bytes->assign(reinterpret_cast<const char*>(e->data), e->size);
  return os::Error();
}

os::Error writeFiles(os::System& sys, const std::string& installDir, const Tree& tree) {
  const std::string root = kRoot;
  return walk(tree, root, [&](const std::string& path, bool dir, const os::Error& err) {
    if (!err.empty()) return err;
    if (path == root) return os::Error();
    const std::string target = paths::join({installDir, windowsForm(path.substr(root.size() + 1))});
    if (dir) return sys.makeDirs(target);
    std::string bytes;
    os::Error e = readFile(tree, path, &bytes);
    const std::string folder = paths::join({target, ".."});
    if (e.empty()) e = sys.makeDirs(folder);
    if (!e.empty()) return e;
    const std::string temp = paths::join({folder, kTempName});
    e = sys.writeFile(temp, bytes);
    if (e.empty()) e = sys.moveFile(temp, target);
    if (!e.empty()) sys.removeFile(temp);  // what stays of it, if anything
    return e;
  });
}

}  // namespace payload
