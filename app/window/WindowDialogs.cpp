/*
 * Turns the window's confirmation and sheet state into dialogs. Each sync slot follows one state
 * property: when the property holds a value it opens a dialog, and when the property is cleared it
 * closes that dialog. Each dialog's finished handler clears the property again. The question boxes
 * then pass the user's answer on only through a WindowActions hook, and an unfilled hook does
 * nothing. A question box that is already open is closed before its replacement is built. The
 * new-project alert, the licences sheet and the replace-background sheet stay open when the
 * property is set again.
 */
#include "WindowDialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogTexts.h"
#include "Featured.h"
#include "ViewRegistry.h"
#include "WindowContext.h"
#include "app/design/LicensesView.h"
#include "app/design/SheetFrame.h"
#include "engine/installer/EngineProcess.h"
#include "kit/ProjectName.h"
#include "kit/StudioModel.h"

namespace kelmora {

// Reads the image file scaled to fit a square of deletePictureSide logical pixels at the box's
// pixel ratio, so only the size that is shown is decoded. Example: a 1024×768 file at scale 2
// reads 2×deletePictureSide wide and three quarters of that high. It then shows deletePictureSide
// logical pixels wide.
QImage WindowDialogs::deletePicture(const StoredGeneration& image, qreal scale) const {
    const std::optional<QString> path = m_context.model().imageURL(image);
    if (!path) return {};
    QImageReader reader(*path);
    const QSize size = reader.size();
    // A file with no readable size (no path, an unknown format, zero pixels) gives a null image,
    // and the caller keeps the warning icon.
    if (!size.isValid() || size.isEmpty()) return {};
    reader.setScaledSize(
        size.scaled(QSize(deletePictureSide, deletePictureSide) * scale, Qt::KeepAspectRatio));
    QImage picture = reader.read();
    // Without the ratio, the picture would lay out at twice its intended size on a 2× screen.
    picture.setDevicePixelRatio(scale);
    return picture;
}

// Only connects the slots. A property that is already set when this object is made opens nothing
// until it changes again.
WindowDialogs::WindowDialogs(WindowContext& context, const ViewRegistry& registry, QWidget* window)
    : QObject(window), m_context(context), m_registry(registry), m_window(window) {
    OverlayState& overlays = context.state.overlays();
    connect(&overlays, &OverlayState::showNewProjectAlertChanged, this,
            &WindowDialogs::syncNewProject);
    connect(&overlays, &OverlayState::confirmUpscaleChanged, this, &WindowDialogs::syncUpscale);
    connect(&overlays, &OverlayState::confirmDeleteChanged, this, &WindowDialogs::syncDelete);
    connect(&overlays, &OverlayState::confirmNCModelChanged, this,
            &WindowDialogs::syncBeforeDownload);
    connect(&overlays, &OverlayState::replaceBgItemChanged, this,
            &WindowDialogs::syncReplaceBackground);
    connect(&overlays, &OverlayState::showLicensesChanged, this, &WindowDialogs::syncLicenses);
    connect(&overlays, &OverlayState::confirmEditDownloadChanged, this,
            &WindowDialogs::syncEditSetup);
    connect(&context.state.generation(), &GenerationState::confirmFastTierChanged, this,
            &WindowDialogs::syncFastTier);
}

// Opens the name alert when showNewProjectAlert turns on and closes it when it turns off. A second
// request while the alert is open changes nothing.
void WindowDialogs::syncNewProject() {
    OverlayState& overlays = m_context.state.overlays();
    if (!overlays.showNewProjectAlert()) {
        if (m_newProject) m_newProject->close();
        return;
    }
    if (m_newProject) return;
    auto* alert = new QDialog(m_window);
    alert->setObjectName(QStringLiteral("newProjectAlert"));
    alert->setWindowModality(Qt::WindowModal);
    // Deleted on close, so each request builds a fresh alert that starts from the stored name.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowTitle(QStringLiteral("New project"));
    auto* layout = new QVBoxLayout(alert);
    // The alert takes the height its lines need, again whenever the note under the field
    // appears, changes or goes: a refusal is read whole, never cut.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* title = new QLabel(QStringLiteral("New project"), alert);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* message = new QLabel(QString::fromUtf8(dialogtexts::newProjectMessage), alert);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);
    // Starts from the name kept in the overlay state, and every edit is written back there. Add
    // reads the name from the state, not from the field.
    auto* field = new QLineEdit(overlays.alertProjectName(), alert);
    field->setObjectName(QStringLiteral("projectName"));
    field->setPlaceholderText(QStringLiteral("project name"));
    field->setMinimumWidth(300);
    layout->addWidget(field);
    // The folder name the typed name becomes when it differs, or why it cannot be a project.
    auto* note = new QLabel(alert);
    note->setObjectName(QStringLiteral("projectNameNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    layout->addWidget(note);
    // Shows the first text that applies: a refusal passed in (from addProject), the plan's own
    // refusal for the typed text, or the plan's note about the folder name. The label hides when
    // none applies, including when plan() gives nothing.
    const auto showNote = [note](const QString& typed, const std::optional<QString>& refusal) {
        const std::optional<ProjectName::Plan> plan = ProjectName::plan(typed);
        std::optional<QString> text = refusal;
        if (!text && plan) text = plan->refusal ? plan->refusal : plan->note;
        note->setText(text.value_or(QString()));
        note->setVisible(text.has_value());
    };
    showNote(field->text(), std::nullopt);
    connect(field, &QLineEdit::textChanged, &overlays, &OverlayState::setAlertProjectName);
    connect(field, &QLineEdit::textChanged, note,
            [showNote](const QString& typed) { showNote(typed, std::nullopt); });
    auto* buttons = new QDialogButtonBox(alert);
    QPushButton* add = buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
    // Return in the field presses Add, so it goes through the same check as a click.
    add->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // Add makes the project before the alert closes: a name that cannot be a project keeps
    // the alert open, saying why.
    connect(buttons, &QDialogButtonBox::accepted, alert, [this, alert, field, showNote] {
        const QString name = m_context.state.overlays().alertProjectName();
        std::optional<QString> refusal;
        // An unfilled addProject hook counts as success: the alert closes and no project is made.
        if (m_context.actions.addProject) refusal = m_context.actions.addProject(name);
        if (refusal) {
            showNote(name, refusal);
            field->setFocus();
            return;
        }
        alert->accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, alert, &QDialog::reject);
    // Runs after Add, Cancel or any other close. It forgets the alert before clearing the flag, so
    // the slot this clearing triggers finds no alert left to close.
    connect(alert, &QDialog::finished, this, [this] {
        m_newProject = nullptr;
        m_context.state.overlays().setShowNewProjectAlert(false);
    });
    m_newProject = alert;
    alert->open();
}

// Builds the upscale question for the image in confirmUpscale. It offers a sharp upscale at a
// factor taken from the image's width, and a creative one.
void WindowDialogs::syncUpscale() {
    const auto& item = m_context.state.overlays().confirmUpscale();
    if (!item) {
        if (m_upscale) m_upscale->close();
        return;
    }
    if (m_upscale) m_upscale->close();
    // The stored width and height are the fallback. The file's own pixel size replaces them only
    // when both of its sides exceed 1, so the sharp button names the size the tool actually gets.
    QSize size(item->width, item->height);
    if (const auto path = m_context.model().imageURL(*item)) {
        const QSize pixels = featured::pixelSize(*path);
        if (pixels.width() > 1 && pixels.height() > 1) size = pixels;
    }
    // Readiness only changes the sharp button's text, not which buttons appear.
    const bool ready = m_context.state.canvas().upscaleToolReady();
    QMessageBox* box = SheetFrame::question(m_window, QStringLiteral("Upscale"),
                                            QString::fromUtf8(dialogtexts::upscaleMessage));
    box->setObjectName(QStringLiteral("upscaleDialog"));
    QPushButton* sharp =
        box->addButton(dialogtexts::upscaleSharpButton(size.width(), size.height(), ready),
                       QMessageBox::AcceptRole);
    QPushButton* creative = box->addButton(QString::fromUtf8(dialogtexts::upscaleCreativeButton),
                                           QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    // The image and factor are copied for the handler, because `item` refers into the state, which
    // the handler clears before any hook runs.
    const StoredGeneration image = *item;
    const int scale = dialogtexts::sharpFactor(size.width());
    connect(box, &QMessageBox::finished, this, [this, box, sharp, creative, image, scale] {
        // Read before the state is cleared. Cancel, Escape or closing the box matches neither
        // button and only clears the state.
        QAbstractButton* clicked = box->clickedButton();
        // Clearing before the hook means a new confirmation that the hook itself requests is not
        // wiped afterwards.
        m_context.state.overlays().setConfirmUpscale(std::nullopt);
        if (clicked == sharp) WindowActions::call(m_context.actions.fastUpscale, image, scale);
        if (clicked == creative) WindowActions::call(m_context.actions.creativeUpscale, image);
    });
    m_upscale = box;
    box->open();
}

// Asks before deleting the image in confirmDelete. Cancel is the default button, so Return never
// deletes.
void WindowDialogs::syncDelete() {
    const auto& item = m_context.state.overlays().confirmDelete();
    if (!item) {
        if (m_delete) m_delete->close();
        return;
    }
    if (m_delete) m_delete->close();
    QMessageBox* box = SheetFrame::question(m_window, QStringLiteral("Delete image?"),
                                            QString::fromUtf8(dialogtexts::deleteMessage));
    box->setObjectName(QStringLiteral("deleteDialog"));
    box->setIcon(QMessageBox::Warning);
    // The image itself stands in the warning's place: the canvas behind moves on to the newest
    // image when a run adds one while the question is open, and the answer is about this one.
    const QImage picture = deletePicture(*item, box->devicePixelRatioF());
    // With no picture, the warning icon set above stays.
    if (!picture.isNull()) box->setIconPixmap(QPixmap::fromImage(picture));
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(cancel);
    const StoredGeneration image = *item;
    connect(box, &QMessageBox::finished, this, [this, box, remove, image] {
        // Only the Delete button confirms; any other way out leaves the image.
        const bool confirmed = box->clickedButton() == remove;
        m_context.state.overlays().setConfirmDelete(std::nullopt);
        if (confirmed) WindowActions::call(m_context.actions.deleteGen, image);
    });
    m_delete = box;
    box->open();
}

// Shows the licence and memory text for the checkpoint in confirmNCModel. With no
// beforeDownloadMessage hook filled, the box shows an empty message.
void WindowDialogs::syncBeforeDownload() {
    const auto& model = m_context.state.overlays().confirmNCModel();
    if (!model) {
        if (m_beforeDownload) m_beforeDownload->close();
        return;
    }
    if (m_beforeDownload) m_beforeDownload->close();
    const QString message = m_context.actions.beforeDownloadMessage
                                ? m_context.actions.beforeDownloadMessage(*model)
                                : QString();
    QMessageBox* box =
        SheetFrame::question(m_window, QStringLiteral("Before you download"), message);
    box->setObjectName(QStringLiteral("beforeDownloadDialog"));
    QPushButton* download =
        box->addButton(QStringLiteral("Download anyway"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    // Only the ckpt name is captured, since the download hook takes the name and not the whole
    // model.
    const QString file = model->ckpt;
    connect(box, &QMessageBox::finished, this, [this, box, download, file] {
        const bool confirmed = box->clickedButton() == download;
        m_context.state.overlays().setConfirmNCModel(std::nullopt);
        if (confirmed) WindowActions::call(m_context.actions.startModelDownload, file);
    });
    m_beforeDownload = box;
    box->open();
}

// Reads confirmFastTier from the generation state, not the overlays. The size on the button comes
// from the engine process's tier table; a tier missing from that table passes no size.
void WindowDialogs::syncFastTier() {
    const auto& tier = m_context.state.generation().confirmFastTier();
    if (!tier) {
        if (m_fastTier) m_fastTier->close();
        return;
    }
    if (m_fastTier) m_fastTier->close();
    const FastTiers& tiers = m_context.engineProcess.fastTiers();
    std::optional<qint64> size;
    if (tiers.contains(*tier)) size = tiers.value(*tier).size_mb;
    QMessageBox* box = SheetFrame::question(m_window, QStringLiteral("Fast mode accelerator"),
                                            dialogtexts::fastTierMessage(*tier));
    box->setObjectName(QStringLiteral("fastTierDialog"));
    QPushButton* download =
        box->addButton(dialogtexts::fastTierDownloadButton(size), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    // Copied because `tier` refers into the state, which is cleared before the hook is called.
    const QString name = *tier;
    connect(box, &QMessageBox::finished, this, [this, box, download, name] {
        const bool confirmed = box->clickedButton() == download;
        m_context.state.generation().setConfirmFastTier(std::nullopt);
        if (confirmed) WindowActions::call(m_context.actions.downloadFastTier, name);
    });
    m_fastTier = box;
    box->open();
}

// Offers to set up the edit model for the image in confirmEditDownload. As with Delete, Cancel is
// the default button.
void WindowDialogs::syncEditSetup() {
    const auto& item = m_context.state.overlays().confirmEditDownload();
    if (!item) {
        if (m_editSetup) m_editSetup->close();
        return;
    }
    if (m_editSetup) m_editSetup->close();
    QMessageBox* box =
        SheetFrame::question(m_window, QString::fromUtf8(dialogtexts::editSetupTitle),
                             QString::fromUtf8(dialogtexts::editSetupMessage));
    box->setObjectName(QStringLiteral("editSetupDialog"));
    QPushButton* download = box->addButton(QString::fromUtf8(dialogtexts::editSetupDownloadButton),
                                           QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(cancel);
    const StoredGeneration image = *item;
    connect(box, &QMessageBox::finished, this, [this, box, download, image] {
        const bool confirmed = box->clickedButton() == download;
        m_context.state.overlays().setConfirmEditDownload(std::nullopt);
        if (confirmed) WindowActions::call(m_context.actions.downloadEditModel, image);
    });
    m_editSetup = box;
    box->open();
}

// Frames the registered replace-background content in a sheet 440 wide while replaceBgItem holds
// an image.
void WindowDialogs::syncReplaceBackground() {
    const auto& item = m_context.state.overlays().replaceBgItem();
    if (!item) {
        if (m_replaceBg) m_replaceBg->close();
        return;
    }
    // A new item while the sheet is open keeps the open sheet. With no content registered, nothing
    // opens and the item stays set.
    if (m_replaceBg || !m_registry.replaceBackgroundSheet()) return;
    QDialog* sheet = SheetFrame::dialog(m_window, QStringLiteral("replaceBackgroundSheet"), 440);
    sheet->layout()->addWidget(m_registry.replaceBackgroundSheet()(m_context, sheet));
    // Any close forgets the sheet and clears the item, so the next request opens a new sheet.
    connect(sheet, &QDialog::finished, this, [this] {
        m_replaceBg = nullptr;
        m_context.state.overlays().setReplaceBgItem(std::nullopt);
    });
    m_replaceBg = sheet;
    sheet->open();
}

// Shows the licences sheet while showLicenses is on. It deletes itself on close, and its finished
// handler clears the flag, so showing it again builds a new sheet.
void WindowDialogs::syncLicenses() {
    if (!m_context.state.overlays().showLicenses()) {
        if (m_licenses) m_licenses->close();
        return;
    }
    if (m_licenses) return;
    auto* sheet = new LicensesView(m_window);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] {
        m_licenses = nullptr;
        m_context.state.overlays().setShowLicenses(false);
    });
    m_licenses = sheet;
    sheet->open();
}

}  // namespace kelmora
