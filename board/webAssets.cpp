/*
 * Both lookups scan a fixed table in order, one for an exact path and one for a suffix, and return
 * pointers into static data.
 */
#include "board/webAssets.h"

namespace board {

namespace {

struct ContentType {
    std::string_view extension;
    const char* type;
};

constexpr ContentType CONTENT_TYPES[] = {
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".txt", "text/plain; charset=utf-8"},
};

} // namespace

const WebAsset* findWebAsset(std::string_view path) {
    for (std::size_t k = 0; k < WEB_ASSET_COUNT; ++k)
        if (WEB_ASSETS[k].path == path) return &WEB_ASSETS[k];
    return nullptr;
}

const char* contentTypeFor(std::string_view path) {
    // Case matters, and the dot is part of the suffix: "app.mjs" ends in "mjs", not ".js", so it
    // passes that row and matches ".mjs".
    for (const ContentType& c : CONTENT_TYPES)
        if (path.ends_with(c.extension)) return c.type;
    return "application/octet-stream";
}

} // namespace board
