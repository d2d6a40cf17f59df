// Small system services the editor uses beside the toolkit: opening a web
// address in the user's browser and listing a folder for the menus.
#pragma once

#include <string>
#include <vector>

// Starts the desktop's opener (xdg-open) with the address as its one
// argument, without a shell, and does not wait for it. False when the
// address is refused (empty, starting with '-', holding control characters)
// or the opener could not be started; callers may ignore the answer.
bool PlatformOpenURL(const std::string& url);
// The opener program used by PlatformOpenURL, looked up on PATH.
void PlatformSetURLOpener(const std::string& program);

struct PlatformFolderItem {
  std::string name;  // file name within the folder
  std::string path;  // folder + "/" + name
  bool isFolder;
};

// The visible entries of a folder in the order the file system lists them:
// regular files (also through a link to a regular file) and real
// subfolders. Names starting with '.' are invisible; links to folders are
// not followed and not listed. False when the folder cannot be read.
bool PlatformListFolder(const std::string& folder, std::vector<PlatformFolderItem>& items);
