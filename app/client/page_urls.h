#pragma once
// Addresses of pages on the maker's application server, on the host and HTTP port of
// ServerSettings() (":port" only when it is not 80). User-interface thread (ServerSettings()).

#include <string>
#include <string_view>

// The chart pages' host: ServerSettings().ChartHost, else "http://<host>" of the web pages.
std::string ChartHostURL();
// "http://<host>" followed by path.
std::string AppServerURL(std::string_view path);
// "http://<host>/TAVU/LiveStream/index.html?YYYYMMDDHHNN" with the current local time, so the
// address changes every minute.
std::string LiveStreamPageURL();
// "http://<host>/TAVU/_imgs_/_upload_/": where the messenger uploads images.
std::string ImageUploadURL();

// The public finance portal's pages of a stock.
enum class TPortalPage { ppDisclosure, ppNews, ppBoard };
// ServerSettings().PortalHost followed by the page's path and "?code=" with the stock code
// (percent-encoded); empty when no portal host is set or the code is empty.
std::string PortalPageURL(TPortalPage page, std::string_view stockCode);
