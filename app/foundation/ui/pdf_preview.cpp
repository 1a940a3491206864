/*
 * Opens a PDF from a file or from memory with Poppler, draws its first page and returns its title.
 * Both entry points only load; Render does the shared work.
 */
#include "app/foundation/ui/pdf_preview.h"

#include "platform/text.h"

#include <poppler-qt6.h>
#include <QByteArray>
#include <QImage>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr double kPreviewDpi = 72.0;

std::string Render(std::unique_ptr<Poppler::Document> document, QImage* picture) {
  if (!document) return {};
  // A locked document or one without pages skips the drawing but still reaches the title.
  if (picture != nullptr && !document->isLocked() && document->numPages() > 0) {
    if (std::unique_ptr<Poppler::Page> page = document->page(0)) {
      QImage image = page->renderToImage(kPreviewDpi, kPreviewDpi);
      // Assigned only on success, so the caller's picture survives a failed rendering.
      if (!image.isNull()) *picture = std::move(image);
    }
  }
  return platform::Trim(document->info(QStringLiteral("Title")).toStdString());
}

}  // namespace

std::string RenderPdfFirstPage(const std::string& fileName, QImage* picture) {
  std::error_code ec;
  if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return {};
  return Render(Poppler::Document::load(QString::fromStdString(fileName)), picture);
}

std::string RenderPdfFirstPageFromData(std::string_view bytes, QImage* picture) {
  if (bytes.empty()) return {};
  // QByteArray copies the bytes, so the view need not outlive the call.
  return Render(Poppler::Document::loadFromData(
                    QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))),
                picture);
}
