#pragma once

// Reads a PDF back with poppler-utils: page size and count from pdfinfo, the
// words and where they stand from pdftotext -bbox (points x 20 = twips).

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace qv::test {

struct PdfWord {
    int page = 0;          // 1-based
    double x = 0, y = 0;   // top left, twips
    QString text;
    double right = 0;      // right edge, twips
};

struct PdfReadBack {
    int pages = 0;
    double widthTwips = 0, heightTwips = 0;  // of the first page
    std::vector<PdfWord> words;

    explicit PdfReadBack(const QString& file) {
        QProcess info;
        info.start("pdfinfo", {file});
        info.waitForFinished(30000);
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        const auto p = QRegularExpression("Pages:\\s+(\\d+)").match(out);
        if (p.hasMatch()) pages = p.captured(1).toInt();
        const auto s = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(out);
        if (s.hasMatch()) widthTwips = s.captured(1).toDouble() * 20, heightTwips = s.captured(2).toDouble() * 20;

        QProcess text;
        text.start("pdftotext", {"-bbox", file, "-"});
        text.waitForFinished(30000);
        const QString html = QString::fromUtf8(text.readAllStandardOutput());
        int page = 0;
        static const QRegularExpression tag(
            "<page |<word xMin=\"([\\d.-]+)\" yMin=\"([\\d.-]+)\" xMax=\"([\\d.-]+)\" yMax=\"[\\d.-]+\">([^<]*)</word>");
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(0).startsWith("<page")) {
                ++page;
                continue;
            }
            QString t = m.captured(4);
            t.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
            words.push_back({page, m.captured(1).toDouble() * 20, m.captured(2).toDouble() * 20, t, m.captured(3).toDouble() * 20});
        }
    }

    // The first word with this text (on the page, when given); null when absent.
    const PdfWord* find(const QString& text, int onPage = 0) const {
        for (const auto& w : words)
            if (w.text == text && (onPage == 0 || w.page == onPage)) return &w;
        return nullptr;
    }
};

}  // namespace qv::test
