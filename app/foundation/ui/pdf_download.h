#pragma once
// Download of a PDF file into a fresh temporary file for the preview. The HTTP GET itself is the
// client's (installed at start-up with SetHttpGetFile); until one is installed every download
// fails and leaves the file empty. UI thread; the GET blocks the caller.

#include <functional>
#include <string>

// One HTTP GET of url with the given Referer: true with the body in content on status 200 (and
// fileName from "Content-Disposition" when it names one); false with content empty otherwise.
// Must not throw.
using THttpGetFileProc = std::function<bool(const std::string& url, std::string& content,
                                            std::string& fileName, const std::string& referer)>;

// Installs the GET that DownloadPdfToTemp uses; an empty proc removes it.
void SetHttpGetFile(THttpGetFileProc proc);

// For a non-empty url: a new temporary file with the extension ".pdf" holding the body of the
// GET (no Referer); its path, also when the download failed and the file stayed empty. Empty
// when url is empty or no temporary file could be made.
std::string DownloadPdfToTemp(const std::string& url);
