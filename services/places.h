// Where Wyvernkiln keeps its settings and working files, and where it reads its logos
// and music from. A portable application folder (its tools/ can be written) keeps all of
// it inside itself. An installed one (tools/ cannot be written, as under /opt) keeps the
// settings in $XDG_CONFIG_HOME/wyvernkiln/ and the working files in
// $XDG_CACHE_HOME/wyvernkiln/, and reads iplogos/ and cdda/ from the application folder
// and from $XDG_DATA_HOME/wyvernkiln/.
#pragma once

#include <string>
#include <vector>

namespace wk {

enum class FolderKind { Portable, Installed };

// Installed when the running user cannot write AppFolder() + "tools".
FolderKind AppFolderKind();

// The user's XDG base folders, each ending in '/': the variable when it holds an
// absolute path, otherwise the home folder ($HOME, or the user database's when $HOME is
// not absolute) + the standard default (".config", ".cache", ".local/share"). "" when
// no absolute path comes of it.
struct XdgHomes {
    std::string config;
    std::string cache;
    std::string data;
};
XdgHomes CurrentXdgHomes();

// Everything the places depend on, so that they are plain data.
struct Places {
    std::string settingsFile;
    std::string workFolder;                // ends in '/'
    std::vector<std::string> dataFolders;  // the folders below which iplogos/ and cdda/ are read, each ending in '/'
};
Places PlacesFor(const std::string& appFolder, FolderKind kind, const XdgHomes& homes);
Places CurrentPlaces();

// The folder of the working files (data.iso, data.cdi, data01.iso, data02.iso, the
// dummy audio.raw, temp/, cdda/temp/), ending in '/'. Created (for this user only)
// when it is missing; a folder that cannot be created surfaces when a tool's output
// file is missing.
std::string WorkFolder();

// The existing folders named `name` (for example "iplogos" or "cdda") below each of the
// data folders, in order, without a trailing '/'. The application folder's one comes
// first and is listed even when it is missing, so that a portable folder reads exactly
// that folder.
std::vector<std::string> DataFolders(const std::string& name);

}  // namespace wk
