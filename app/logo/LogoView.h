/*
 * Declares the logo studio's view and the cell widget that shows one generated logo. LogoView
 * holds a LogoStudio pointer, a network manager and the system file panels. Its private builders
 * make the control column and the results area, and sync, syncStyles and syncResults refresh them;
 * loadImage fetches a cell's picture. m_cells maps each result to its LogoCell. Each LogoCell
 * keeps its own LogoResult, shows a spinner until it has an image, and passes every click and
 * action on as a signal carrying that result.
 */
#pragma once
// The logo studio's screen: the controls (kind, text, style, font, colour, model, variations,
// transparency, reference, Generate and the status lines) beside the grid of generated logos,
// each with save, .icns, icon pack and reveal. The work is LogoStudio's.

#include <QHash>
#include <QImage>
#include <QWidget>

#include "LogoStudio.h"
#include "app/product/FilePanels.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace kelmora {

class AdaptiveGrid;
class ChoiceChip;
class CountStepper;
class GlassTabs;
class LogoCell;
class PhyllotaxisSpinner;
class SymbolButton;
struct WindowContext;

class LogoView : public QWidget {
    Q_OBJECT
public:
    // `loadNow`: fetch the styles and fonts at once (the window does; the gallery fills them).
    LogoView(WindowContext& context, QWidget* parent = nullptr, bool loadNow = true);

    // Static inline, so there is one string for the whole program, and it can be read without a
    // LogoView instance.
    static inline const QString quitQuestionText =
        QStringLiteral("Logos are still being made. Quit anyway?");

    LogoStudio& studio() { return *m_studio; }
    // Returns a reference to the view's own FilePanels, so any change a caller makes applies to
    // this view; it starts as FilePanels::system().
    FilePanels& panels() { return m_panels; }

    // These accessors return the inner widgets themselves. Each pointer stays nullptr until the
    // builders have run.
    GlassTabs* kindTabs() const { return m_kindTabs; }
    QLabel* kindHint() const { return m_kindHint; }
    QLabel* textTitle() const { return m_textTitle; }
    QPlainTextEdit* textField() const { return m_text; }
    QWidget* styleSection() const { return m_styleSection; }
    // No field holds the chips or the cells, so these lists are computed on each call rather than
    // stored.
    QList<ChoiceChip*> styleChips() const;
    QWidget* fontSection() const { return m_fontSection; }
    QLabel* fontTitle() const { return m_fontTitle; }
    QComboBox* fontMenu() const { return m_fontMenu; }
    QLineEdit* colorField() const { return m_color; }
    QWidget* modelSection() const { return m_modelSection; }
    QComboBox* modelMenu() const { return m_modelMenu; }
    QLabel* countTitle() const { return m_countTitle; }
    CountStepper* countStepper() const { return m_count; }
    QCheckBox* transparentSwitch() const { return m_transparent; }
    QWidget* referenceSection() const { return m_referenceSection; }
    QPushButton* referenceButton() const { return m_referenceButton; }
    QPushButton* referenceClear() const { return m_referenceClear; }
    QLabel* referenceName() const { return m_referenceName; }
    QSlider* referenceSlider() const { return m_referenceSlider; }
    QWidget* referenceDetails() const { return m_referenceDetails; }
    QPushButton* generateButton() const { return m_generate; }
    QLabel* offlineLine() const { return m_offline; }
    QLabel* errorLine() const { return m_error; }
    QLabel* noticeLine() const { return m_notice; }
    QWidget* emptyState() const { return m_empty; }
    QList<LogoCell*> cells() const;

private:
    QWidget* buildControls();
    QWidget* buildResults();
    void pickReference();
    void sync();
    void syncStyles();
    void syncResults();
    void loadImage(LogoCell* cell);

    WindowContext& m_context;
    LogoStudio* m_studio;
    FilePanels m_panels = FilePanels::system();
    QNetworkAccessManager* m_network;

    GlassTabs* m_kindTabs = nullptr;
    QLabel* m_kindHint = nullptr;
    QLabel* m_textTitle = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QWidget* m_styleSection = nullptr;
    AdaptiveGrid* m_styleGrid = nullptr;
    // Kept beside the style grid and the font menu so the choices on screen can be compared with
    // what the studio offers now.
    QList<LogoStyle> m_shownStyles;
    QWidget* m_fontSection = nullptr;
    QLabel* m_fontTitle = nullptr;
    QComboBox* m_fontMenu = nullptr;
    QList<LogoFont> m_shownFonts;
    QLineEdit* m_color = nullptr;
    QWidget* m_modelSection = nullptr;
    QComboBox* m_modelMenu = nullptr;
    QWidget* m_countSection = nullptr;
    QLabel* m_countTitle = nullptr;
    CountStepper* m_count = nullptr;
    QCheckBox* m_transparent = nullptr;
    QWidget* m_referenceSection = nullptr;
    QPushButton* m_referenceButton = nullptr;
    QPushButton* m_referenceClear = nullptr;
    QWidget* m_referenceDetails = nullptr;
    QLabel* m_referenceName = nullptr;
    QSlider* m_referenceSlider = nullptr;
    QPushButton* m_generate = nullptr;
    PhyllotaxisSpinner* m_generateSpinner = nullptr;
    QLabel* m_offline = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_notice = nullptr;

    QStackedWidget* m_resultsStack = nullptr;
    QWidget* m_empty = nullptr;
    AdaptiveGrid* m_grid = nullptr;
    QHash<QString, LogoCell*> m_cells;  // by project/file
};

// One generated logo: its image (a spinner until it arrives) and its actions. A click outside
// the buttons selects it.
class LogoCell : public QWidget {
    Q_OBJECT
public:
    // The result is stored by value in m_result, so the cell keeps its own copy of the result.
    LogoCell(const LogoResult& result, QWidget* parent);

    const LogoResult& result() const { return m_result; }
    void setImage(const QImage& image);
    // True exactly when m_image is non-null.
    bool showsImage() const { return !m_image.isNull(); }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QList<SymbolButton*> actions() const { return m_actions; }

    QSize sizeHint() const override;

signals:
    // Every signal carries the cell's result, so a receiver can act without tracking which cell
    // sent it.
    void clicked(const LogoResult& result);
    void save(const LogoResult& result);
    void exportICNS(const LogoResult& result);
    void exportPack(const LogoResult& result);
    void reveal(const LogoResult& result);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // This elaborated type specifier also declares LogoImage in namespace kelmora, so no forward
    // declaration is needed above.
    class LogoImage* m_area;
    PhyllotaxisSpinner* m_spinner;
    LogoResult m_result;
    QImage m_image;
    bool m_selected = false;
    QList<SymbolButton*> m_actions;
};

}  // namespace kelmora
