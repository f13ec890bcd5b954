// The page's files, embedded into the program at build time (the table is generated from
// board/web by embedWeb.cmake), and the content type of each. The server reads them.
#pragma once
#include <cstddef>
#include <string_view>

namespace board {

struct WebAsset {
    std::string_view path; // relative to board/web, e.g. "index.html", "img/logo.svg"
    std::string_view bytes;
};

// Every embedded file in path order, then an empty entry.
extern const WebAsset WEB_ASSETS[];
extern const std::size_t WEB_ASSET_COUNT;

// The file at `path` (relative, no leading '/'), or nullptr.
const WebAsset* findWebAsset(std::string_view path);

// "text/html; charset=utf-8" for .html, and so on for .css .js .svg .png .ico .json .txt;
// "application/octet-stream" otherwise.
const char* contentTypeFor(std::string_view path);

} // namespace board
