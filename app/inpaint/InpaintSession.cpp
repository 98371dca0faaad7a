/*
 * Holds the inpaint editor's state and turns its presses into calls on the host's callbacks.
 * Strokes live in the SketchState `m_mask`: each commit re-renders them small to cache whether
 * they mark anything, and a change to the stroke in progress only signals availability. Generate
 * and Erase ask `maskFileForRun` for a new file, either a copy of the auto-selected subject or the
 * strokes rendered at full size, and hand it to `onApply`. Auto-select detects the subject on a
 * worker thread, writes its PNG, clears the strokes and makes that file the mask; `setSmartMask`
 * and the destructor delete subject files the session no longer needs.
 */
#include "InpaintSession.h"

#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include <qcoro/qcorofuture.h>

#include "InpaintRules.h"
#include "MaskRaster.h"
#include "app/canvas/PrivateTempDir.h"
#include "app/canvas/SketchState.h"
#include "app/design/DT.h"
#include "app/tools/BackgroundRemoval.h"

namespace kelmora {

namespace {

// What auto-select found: the mask file's bytes and the overlay's picture.
struct Subject {
    // The mask PNG as background removal returned it; it stays empty when no subject was found or
    // its bytes did not decode, and the task checks exactly that.
    QByteArray png;
    QImage preview;
};

// The subject mask in the accent colour: black stays black, so drawn in screen mode it tints
// only the subject.
QImage tintedPreview(const QImage& mask) {
    // One grey byte per pixel, used below as the accent's brightness; a 2048×1536 mask has a
    // longer side of 2048 > 1024, so it is scaled by 0.5 to 1024×768.
    QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    const int longer = std::max(grey.width(), grey.height());
    if (longer > InpaintSession::previewSide)
        grey = grey.scaled(grey.size() * (double(InpaintSession::previewSide) / longer),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(grey.size(), QImage::Format_RGB32);
    const QColor accent = DT::accent;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int v = in[x];
            // Each channel is scaled by the grey level: v = 0 gives black, v = 255 the accent
            // itself, and with an accent red of 200, v = 128 gives 200·128/255 = 100.
            row[x] =
                qRgb(accent.red() * v / 255, accent.green() * v / 255, accent.blue() * v / 255);
        }
    }
    return out;
}

// Runs on a worker thread and touches no session state; a missing mask and an undecodable one both
// give an empty Subject.
Subject findSubject(const QString& imagePath) {
    Subject subject;
    const std::optional<QByteArray> png = BackgroundRemoval::foregroundMaskPNG(imagePath);
    if (!png) return subject;
    QImage mask;
    // The bytes are kept only once they decode as a PNG, so a result that is not a picture never
    // becomes the mask.
    if (!mask.loadFromData(*png, "PNG")) return subject;
    subject.png = *png;
    subject.preview = tintedPreview(mask);
    return subject;
}

}  // namespace

// The SketchState is a child of the session and is deleted with it. A commit triggers the costly
// render check, while a change to the stroke in progress only needs availability re-signalled,
// because `hasMask` looks at that stroke directly.
InpaintSession::InpaintSession(Callbacks callbacks, QObject* parent)
    : QObject(parent),
      m_callbacks(std::move(callbacks)),
      m_mask(new SketchState(this)),
      m_strength(InpaintRules::defaultStrength) {
    connect(m_mask, &SketchState::strokesChanged, this, &InpaintSession::recheckStrokes);
    connect(m_mask, &SketchState::currentChanged, this, &InpaintSession::availabilityChanged);
}

InpaintSession::~InpaintSession() {
    // Nothing needs the subject's file once the editor is gone (runs got their own copies).
    if (m_smartMask) QFile::remove(*m_smartMask);
}

void InpaintSession::setImage(const QString& imageURL, QSizeF pixelSize) {
    // An unchanged image and size send no signals.
    if (imageURL == m_imageURL && pixelSize == m_pixelSize) return;
    m_imageURL = imageURL;
    m_pixelSize = pixelSize;
    emit imageChanged();
    // The same strokes can mark something at one size and nothing at another, for example at a
    // size with no pixels, so the cached answer is recomputed.
    recheckStrokes();
}

void InpaintSession::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    emit busyChanged();
    // Busy is part of `canApply`.
    emit availabilityChanged();
}

void InpaintSession::setPrompt(const QString& prompt) {
    if (prompt == m_prompt) return;
    m_prompt = prompt;
    emit promptChanged();
    // The prompt is part of `canApply`, so both signals go out.
    emit availabilityChanged();
}

void InpaintSession::setStrength(double strength) {
    // Strength is not part of `canApply`, so availability is not signalled.
    if (strength == m_strength) return;
    m_strength = strength;
    emit strengthChanged();
}

bool InpaintSession::hasMask() const {
    // `m_strokesMark` is the answer cached at the last commit or image change; it is not
    // re-rendered here.
    if (m_smartMask || m_strokesMark) return true;
    // A paint stroke on its way counts at once; the eraser's does not.
    const auto& current = m_mask->current();
    // Black is the eraser's colour, which is the same rule as `MaskRaster::isEraseStroke`.
    return current && current->color != QColor(Qt::black);
}

bool InpaintSession::canApply() const {
    return !m_busy && hasMask() && !InpaintRules::trimmed(m_prompt).isEmpty();
}

void InpaintSession::recheckStrokes() {
    const bool marks = MaskRaster::strokesMarkAnything(*m_mask, m_pixelSize);
    m_strokesMark = marks;
    emit availabilityChanged();
}

std::optional<QString> InpaintSession::tempFolder() const {
    // A folder set with `setTempFolder` wins; otherwise it is the private temporary folder, which
    // may be none.
    return m_tempFolder ? m_tempFolder : PrivateTempDir::path();
}

// The subject's own file is never handed out, only a copy, so the host can delete its file while
// the session keeps the selection. A mask that counts only because of the stroke in progress
// renders black here and gives none.
std::optional<QString> InpaintSession::maskFileForRun() const {
    const std::optional<QString> folder = tempFolder();
    if (!folder) return std::nullopt;
    if (m_smartMask) return MaskRaster::copyFile(*m_smartMask, folder);
    const QImage mask = renderMask(*m_mask, m_pixelSize);
    if (!MaskRaster::marksAnything(mask)) return std::nullopt;
    return MaskRaster::writePNG(mask, folder);
}

void InpaintSession::apply() {
    if (m_busy || !hasMask()) return;
    const QString prompt = InpaintRules::trimmed(m_prompt);
    if (prompt.isEmpty()) return;
    // When this returns none (no folder, nothing marked, or a failed write) the press does nothing
    // and no notice is shown.
    const std::optional<QString> file = maskFileForRun();
    if (!file) return;
    if (!m_callbacks.onApply) {
        // The file is already written, and with no callback nobody else would delete it.
        QFile::remove(*file);
        return;
    }
    m_callbacks.onApply(*file, prompt, m_strength);
}

void InpaintSession::erase() {
    // Erase does not look at the prompt; the fixed prompt replaces it.
    if (m_busy || !hasMask()) return;
    const std::optional<QString> file = maskFileForRun();
    if (!file) return;
    if (!m_callbacks.onApply) {
        QFile::remove(*file);
        return;
    }
    m_callbacks.onApply(*file, InpaintRules::erasePrompt, InpaintRules::eraseStrength);
}

void InpaintSession::expand(const QString& side) {
    // Expanding needs no mask, and the trimmed prompt may be empty; any side not in
    // `InpaintRules::sides` is ignored.
    if (m_busy || !InpaintRules::sides.contains(side)) return;
    if (m_callbacks.onOutpaint) m_callbacks.onOutpaint(side, InpaintRules::trimmed(m_prompt));
}

void InpaintSession::chooseBrush() {
    // Choosing a tool deletes the subject's file through `setSmartMask`, so the strokes are the
    // mask again.
    setSmartMask(std::nullopt, {});
    m_mask->setErasing(false);
}

void InpaintSession::chooseEraser() {
    setSmartMask(std::nullopt, {});
    m_mask->setErasing(true);
}

void InpaintSession::undo() {
    m_mask->undo();
}

void InpaintSession::clear() {
    m_mask->setStrokes({});
    // The stroke in progress is dropped too, otherwise `hasMask` would still count it.
    m_mask->setCurrent(std::nullopt);
}

void InpaintSession::setSmartMask(const std::optional<QString>& file, const QImage& preview) {
    // An unchanged value, such as none while there is none, sends no signals and deletes nothing.
    if (file == m_smartMask) return;
    // The replaced selection's file is needed no more: every run got its own copy.
    if (m_smartMask) QFile::remove(*m_smartMask);
    m_smartMask = file;
    // The preview is kept only alongside a file, so `smartMaskPreview` is null whenever there is
    // no subject mask.
    m_smartPreview = file ? preview : QImage();
    emit smartMaskChanged();
    emit availabilityChanged();
}

void InpaintSession::setSmartSelecting(bool selecting) {
    if (selecting == m_smartSelecting) return;
    m_smartSelecting = selecting;
    emit smartSelectingChanged();
}

void InpaintSession::notice(const QString& text) const {
    if (m_callbacks.onNotice) m_callbacks.onNotice(text);
}

void InpaintSession::magicSelect() {
    // Runs on by itself; the button shows the hourglass meanwhile.
    magicSelectTask();
}

QCoro::Task<> InpaintSession::magicSelectTask() {
    // A second press while detection runs is ignored.
    if (m_smartSelecting) co_return;
    setSmartSelecting(true);
    // The session can be destroyed during the await; the guard notices this afterwards.
    QPointer<InpaintSession> self(this);
    // The URL is copied by value for the worker, since `m_imageURL` can change before the worker
    // runs.
    const QString image = m_imageURL;
    QFuture<Subject> detection = QtConcurrent::run([image] { return findSubject(image); });
    const Subject subject = co_await detection;
    // The editor closed meanwhile: nothing would show the selection, so nothing is written.
    if (!self) co_return;
    // The waiting state ends before the outcome is checked, so it also ends when no subject is
    // found.
    setSmartSelecting(false);
    // No subject: the strokes and any earlier subject stay as they were.
    if (subject.png.isEmpty()) co_return;

    const std::optional<QString> folder = tempFolder();
    const std::optional<QString> file =
        folder ? PrivateTempDir::writeNew(*folder, subjectMaskTemplate, subject.png) : std::nullopt;
    if (!file) {
        // Never point at a file that was not written: the earlier mask stays the mask.
        notice(subjectNotSavedText);
        co_return;
    }
    // The strokes are cleared only after the new file exists, so a failed write above loses
    // nothing.
    m_mask->setStrokes({});
    m_mask->setCurrent(std::nullopt);
    setSmartMask(*file, subject.preview);
}

}  // namespace kelmora
