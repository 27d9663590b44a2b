/*
 * Reads the fields of one file and renders them twice from the same data: as HTML with palette
 * swatches for the view, and as plain text for the clipboard. ShowFile only remembers the path
 * while the dock is hidden; becoming visible triggers the reading, so refresh is the one place
 * where the file is opened.
 */
#include "ui/properties_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "load/file_properties.h"
#include "ui/disc_drive.h"

namespace tarnwick {

namespace {

// A 3DO colour as the screen shows it.
QString SwatchColour(uint16_t colour) {
    // Widens 5 bits to 8 by repeating the top bits below, so that both ends of the range are
    // reached: 0 gives 0, 16 gives 132 and 31 gives 255, where a shift alone would stop at 248.
    const auto level = [](unsigned five) { return five << 3 | five >> 2; };
    return QStringLiteral("#%1%2%3")
        .arg(level(colour >> 10 & 31u), 2, 16, QChar('0'))
        .arg(level(colour >> 5 & 31u), 2, 16, QChar('0'))
        .arg(level(colour & 31u), 2, 16, QChar('0'));
}

QString Html(const FileProperties& properties) {
    QString html = QStringLiteral("<pre>");
    for (const PropertySection& section : properties.sections) {
        html += QStringLiteral("<b>%1</b>\n").arg(QString::fromStdString(section.title).toHtmlEscaped());
        // Swatches pair with lines by index: line i of this section must describe palette entry i,
        // and lines past the palette get none.
        const bool swatches = section.title == "Palette";
        for (std::size_t i = 0; i < section.lines.size(); ++i) {
            html += QStringLiteral("  ");
            if (swatches && i < properties.palette.size())
                html += QStringLiteral("<span style=\"background-color:%1\">&nbsp;&nbsp;&nbsp;</span> ")
                            .arg(SwatchColour(properties.palette[i]));
            html += QString::fromStdString(section.lines[i]).toHtmlEscaped() + '\n';
        }
        html += '\n';
    }
    return html + QStringLiteral("</pre>");
}

}  // namespace

PropertiesPanel::PropertiesPanel(const DiscDrive& disc, QWidget* parent)
    : QDockWidget(tr("Properties"), parent), disc_(disc) {
    setObjectName(QStringLiteral("propertiesPanel"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    view_ = new QTextBrowser(body);
    view_->setObjectName(QStringLiteral("propertiesView"));
    view_->setLineWrapMode(QTextEdit::NoWrap);
    auto* copy = new QPushButton(tr("Copy as Text"), body);
    copy->setObjectName(QStringLiteral("propertiesCopyButton"));
    layout->addWidget(view_);
    layout->addWidget(copy);
    setWidget(body);
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(text_); });
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) refresh();
    });
}

void PropertiesPanel::ShowFile(const QString& path) {
    path_ = path;
    if (isVisible()) refresh();
}

void PropertiesPanel::refresh() {
    FileProperties properties;
    if (!path_.isEmpty()) {
        // A file that cannot be opened still gets a section, with the error's message in place of
        // its fields.
        if (Result<std::shared_ptr<ByteSource>> source = disc_.OpenSource(path_))
            properties = DescribeProperties(*source);
        else
            properties.sections.push_back({"Not read", {source.error().Message()}});
        // Goes in front of whatever was read, and does not depend on it, so the disc entry can
        // show for an unreadable file too.
        if (Result<DiscEntry> entry = disc_.Entry(path_))
            properties.sections.insert(properties.sections.begin(),
                                       DiscEntryProperties(disc_.PathInImage(path_).toStdString(), *entry));
    }
    text_ = QString::fromStdString(PropertiesText(properties));
    view_->setHtml(Html(properties));
}

}  // namespace tarnwick
