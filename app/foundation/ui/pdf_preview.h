#pragma once
// The first page of a PDF document as a picture, for previews; documents from a local file or
// from bytes in memory (a download: see pdf_download.h). UI thread.

#include <string>
#include <string_view>

class QImage;

// When the file exists and opens as a PDF: with a picture given and at least one page, page 1
// rendered at 72 x 72 dots per inch into picture (left as it was when rendering fails). Returns
// the document's title, trimmed; empty when the file is missing or no PDF.
std::string RenderPdfFirstPage(const std::string& fileName, QImage* picture);
// The same for a document in memory.
std::string RenderPdfFirstPageFromData(std::string_view bytes, QImage* picture);
