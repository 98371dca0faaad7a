/*
 * Listens for the upscaler's sharpOffered signal and puts up one question dialog per offer.
 * Choosing the sharp button runs the window's fastUpscale action with the offered entry and scale.
 */
#include "UpscaleOffer.h"

#include <QMessageBox>
#include <QPushButton>

#include "Upscaler.h"
#include "app/design/SheetFrame.h"
#include "app/window/DialogTexts.h"
#include "app/window/WindowContext.h"
#include "kit/StudioModel.h"

namespace kelmora {

UpscaleOffer::UpscaleOffer(WindowContext& context, Upscaler& upscaler, QWidget* window)
    : QObject(window), m_context(context), m_window(window) {
    connect(&upscaler, &Upscaler::sharpOffered, this, &UpscaleOffer::offer);
}

void UpscaleOffer::offer(const StoredGeneration& entry, const QSize& source, int scale,
                         const QString& why) {
    // A new offer closes any dialog still up, so m_box only ever refers to the latest one; being a
    // QPointer, it is null once that dialog has been destroyed.
    if (m_box) m_box->close();
    // Worded and styled like the "Upscale" dialog it follows.
    QMessageBox* box = SheetFrame::question(m_window, title, why);
    box->setObjectName(QStringLiteral("upscaleOfferDialog"));

    // The sizes the "Upscale" dialog names: what the file holds.
    const QString sharpText = dialogtexts::upscaleSharpButton(
        source.width(), source.height(), m_context.state.canvas().upscaleToolReady());
    QPushButton* sharp = box->addButton(sharpText, QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(sharp);
    // The lambda holds copies of entry and scale, so they are still valid when the dialog
    // finishes; Cancel or closing the box does nothing.
    connect(box, &QMessageBox::finished, this, [this, box, sharp, entry, scale] {
        if (box->clickedButton() == sharp)
            WindowActions::call(m_context.actions.fastUpscale, entry, scale);
    });
    m_box = box;
    box->open();
}

}  // namespace kelmora
