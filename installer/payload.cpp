#include "payload.h"

#include <algorithm>
#include <string>
#include <utility>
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

// A file's new bytes are written under "~veltorN.tmp" in its folder (N its
// place among the files, from 1) and moved over its own name once all are
// complete, so a write that fails (a full disk) leaves every old file whole.
// Short names, 8.3 up to nine files; check() tries each all the same.
std::string tempName(size_t index) { return "~veltor" + std::to_string(index + 1) + ".tmp"; }

std::string windowsForm(std::string rel) {
  std::replace(rel.begin(), rel.end(), '/', '\\');
  return rel;
}

// One entry of the tree below the root, where it goes.
struct Item {
  std::string path;    // in the tree
  bool dir;
  std::string target;  // in the install folder
  std::string folder;  // a file's folder
  std::string temp;    // a file's temporary name there
};

// The entries below the root in walk order; an error of the walk ends it.
os::Error plan(const std::string& installDir, const Tree& tree, std::vector<Item>* items) {
  const std::string root = kRoot;
  size_t files = 0;
  return walk(tree, root, [&](const std::string& path, bool dir, const os::Error& err) {
    if (!err.empty()) return err;
    if (path == root) return os::Error();
    Item it{path, dir, paths::join({installDir, windowsForm(path.substr(root.size() + 1))}), "", ""};
    if (!dir) {
      it.folder = paths::join({it.target, ".."});
      it.temp = paths::join({it.folder, tempName(files++)});
    }
    items->push_back(it);
    return os::Error();
  });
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

os::Error check(os::System& sys, const std::string& installDir, const Tree& tree,
                const std::vector<std::string>& otherFiles) {
  std::vector<Item> items;
  os::Error err = plan(installDir, tree, &items);
  if (!err.empty()) return err;
  std::vector<std::pair<std::string, bool>> names;  // path, whether a folder
  for (const Item& it : items) {
    if (it.dir) {
      names.emplace_back(it.target, true);
    } else {
      names.emplace_back(it.folder, true);
      names.emplace_back(it.target, false);
      names.emplace_back(it.temp, false);
    }
  }
  for (const std::string& other : otherFiles) names.emplace_back(other, false);
  std::vector<std::pair<std::string, bool>> checked;
  for (const auto& name : names) {
    if (std::find(checked.begin(), checked.end(), name) != checked.end()) continue;
    checked.push_back(name);
    err = sys.checkPath(name.first, name.second);
    if (!err.empty()) return err;
  }
  for (const Item& it : items) {
    if (it.dir) continue;
    err = sys.tryReplace(it.target);
    if (!err.empty()) return err;
  }
  return os::Error();
}

os::Error writeFiles(os::System& sys, const std::string& installDir, const Tree& tree) {
  std::vector<Item> items;
  os::Error err = plan(installDir, tree, &items);
  if (!err.empty()) return err;
  std::vector<std::string> temps;  // written or begun, to remove after a failure
  const auto removeTemps = [&](size_t from) {
    for (size_t i = from; i < temps.size(); i++) sys.removeFile(temps[i]);  // what stays of it, if anything
  };
  for (const Item& it : items) {
    if (it.dir) {
      err = sys.makeDirs(it.target);
    } else {
      std::string bytes;
      err = readFile(tree, it.path, &bytes);
      if (err.empty()) err = sys.makeDirs(it.folder);
      if (err.empty()) {
        temps.push_back(it.temp);
        err = sys.writeFile(it.temp, bytes);
      }
    }
    if (!err.empty()) {
      removeTemps(0);
      return err;
    }
  }
  size_t moved = 0;
  for (const Item& it : items) {
    if (it.dir) continue;
    err = sys.moveFile(it.temp, it.target);
    if (!err.empty()) {
      removeTemps(moved);
      return err;
    }
    moved++;
  }
  return os::Error();
}

}  // namespace payload
