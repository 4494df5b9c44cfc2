#pragma once

#include <QHeaderView>

namespace corvex {

// The number grid's column header in two rows: neighbouring columns whose model header has
// the same band text (the actions, the SMS flags) share a caption above their own.
class PhoneGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit PhoneGridHeader(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    static constexpr int kTextMargin = 4;
    QString Band(int logicalIndex) const;
    // Viewport span of the visible neighbours sharing the band.
    QRect BandRect(int section, const QString& band, const QRect& rect) const;
};

}  // namespace corvex
