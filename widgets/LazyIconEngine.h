#pragma once

#include <functional>
#include <optional>

#include <QIcon>
#include <QIconEngine>

namespace korvel {

/// An icon that is made the first time it is drawn, measured or asked about, not when it is
/// handed out. It then answers as the icon it was made into, at any scale.
class LazyIconEngine : public QIconEngine {
public:
    explicit LazyIconEngine(std::function<QIcon()> make);
    explicit LazyIconEngine(QIcon made);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override;
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString iconName() override;
    bool isNull() override;
    QString key() const override;
    QIconEngine* clone() const override;

    /// Whether the icon has been made yet.
    bool IsMade() const { return m_icon.has_value(); }

private:
    QIcon& Icon();

    std::function<QIcon()> m_make;
    std::optional<QIcon> m_icon;
};

} // namespace korvel
