#pragma once
// The settings panel's input-image section (shown for a local model): a hint for editing and
// structural models, then either the chosen image (thumbnail, file name, a button that clears
// it, and for a plain init image the strength slider) or the buttons that choose one — the
// window's image importer, or the image on the canvas.
//
// Hiding the section or the strength row never clears the image or the strength.

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kelmora {

struct WindowContext;
class IconButton;
class LocalImage;
class SliderRow;

class InputImageSection : public QWidget {
    Q_OBJECT
public:
    InputImageSection(WindowContext& context, QWidget* parent);

    QLabel* hint() const { return m_hint; }
    QWidget* imageRow() const { return m_imageRow; }
    LocalImage* thumbnail() const { return m_thumb; }
    QLabel* fileName() const { return m_fileName; }
    IconButton* clearButton() const { return m_clear; }
    SliderRow* strengthRow() const { return m_strength; }
    QWidget* chooseColumn() const { return m_choose; }
    QPushButton* chooseButton() const { return m_chooseButton; }
    QPushButton* useCurrentButton() const { return m_useCurrent; }

private:
    void refresh();
    void historyChanged();

    WindowContext& m_context;
    // The project whose history the section last followed, whether a refresh waits for the
    // window's next paint, and the turn of timers it then waits for.
    QString m_project;
    bool m_refreshAfterPaint = false;
    QTimer m_afterPaint;
    QLabel* m_hint;
    QWidget* m_imageRow;
    LocalImage* m_thumb;
    QLabel* m_fileName;
    IconButton* m_clear;
    SliderRow* m_strength;
    QWidget* m_choose;
    QPushButton* m_chooseButton;
    QPushButton* m_useCurrent;
};

}  // namespace kelmora
