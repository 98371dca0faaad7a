#pragma once
// The starter-model banner: shown while the engine answers but has no image model yet. It
// offers the one-time download of Z-Image Turbo, then shows the megabytes as they arrive.

#include <QWidget>

class QLabel;

namespace kelmora {

class BannerButton;
class HomeState;
class HomeStarter;
class PhyllotaxisSpinner;

class StarterModelBanner : public QWidget {
    Q_OBJECT
public:
    // `memoryBytes` is the installed memory the offer names (this computer's by default).
    StarterModelBanner(HomeState& state, HomeStarter& starter, QWidget* parent = nullptr,
                       quint64 memoryBytes = 0);

    QLabel* detail() const { return m_detail; }
    BannerButton* downloadButton() const { return m_download; }
    PhyllotaxisSpinner* spinner() const { return m_spinner; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();

    HomeState& m_state;
    quint64 m_memoryBytes;
    QLabel* m_detail;
    BannerButton* m_download;
    PhyllotaxisSpinner* m_spinner;
};

}  // namespace kelmora
