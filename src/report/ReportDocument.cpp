/*
 * Builds the report as one rich-text document. BuildReportDocument first fixes device, font and
 * page size, then inserts the header, identity, configuration and steps as a single HTML string,
 * and finally adds the plots and the signature table through the cursor. Helpers that return names
 * or times give plain text, while Row, Heading and the part functions escape what they put into
 * markup. A text must pass Esc exactly once on its way: left out, it could act as markup; done
 * twice, it would show entities.
 */
#include "ReportDocument.h"

#include "RadioPlot.h"
#include "ReaderConfig.h"
#include "ReportFonts.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

#include <array>

namespace report {

namespace {

using fleet::Commissioning;
using fleet::CommissioningStep;
using fleet::StepResult;

// Used when a radio step carries no pass percentage that reads as a whole number.
constexpr int kDefaultPassPercent = 80;

// The measured values the report names, in the order of SRptMeasureNames.
constexpr std::array<const char*, 12> kMeasureKeys = {
    fleet::kMeasureSeenOn,        fleet::kMeasureSeenOff,
    fleet::kMeasureEtalon,        fleet::kMeasureTest,
    fleet::kMeasureSharePercent,  fleet::kMeasurePassPercent,
    fleet::kMeasureTransaction,   fleet::kMeasureReaderClock,
    fleet::kMeasureComputerClock, fleet::kMeasureClockDifference,
    fleet::kMeasureSynchronised,  fleet::kMeasureStatus};

QString Esc(const QString& text) {
    return text.toHtmlEscaped();
}

// Escaped, on one line: "nicht bestanden" is not to break in two.
QString Unbroken(const QString& text) {
    // The no-break space goes in as a character, not as an entity, so it needs no escaping of its
    // own.
    return Esc(text).replace(QLatin1Char(' '), QChar(QChar::Nbsp));
}

QString Word(const platform::TResStringRec& list, int index) {
    return PickWord(ResText(list), index);
}

// Shown in the time zone of the computer that draws the report; the abbreviation at the end tells
// which one that is.
QString DateText(const QDateTime& t) {
    if (!t.isValid())
        return QStringLiteral("-");
    const QDateTime local = t.toLocalTime();
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm ")) + local.timeZoneAbbreviation();
}

// When the step started and how long it took: "09:03:00, 40 s".
QString TimeCell(const CommissioningStep& s) {
    if (!s.started.isValid())
        return QStringLiteral("-");
    const QString start = s.started.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    // A step that was started but has no end shows its start alone.
    if (!s.finished.isValid())
        return start;
    // secsTo counts whole seconds, so fractions are not shown.
    return start + QStringLiteral(", ") +
           FormatText(ResText(SRptDuration), {QString::number(s.started.secsTo(s.finished))});
}

// `nameWidth` percent for the name, the rest for the value.
QString Row(const QString& name, const QString& value, int nameWidth = 62) {
    // All four values go in with one arg call. Chained calls would search the inserted text again,
    // and a value containing "%4" would be taken for a placeholder.
    return QStringLiteral("<tr><td width=\"%1%\">%2</td><td width=\"%3%\"><b>%4</b></td></tr>")
        .arg(QString::number(nameWidth), Esc(name), QString::number(100 - nameWidth), Esc(value));
}

// Takes finished markup, with its texts already escaped. The rows are appended rather than passed
// through arg, so percent signs in them stay as they are.
QString Table(const QString& rows) {
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" "
                          "style=\"border-collapse: collapse; border-color: #b0b0b0\" "
                          "border=\"1\">") +
           rows + QStringLiteral("</table>");
}

QString Heading(const QString& text) {
    return QStringLiteral("<h2 style=\"font-size: 12pt; margin-top: 14px\">%1</h2>").arg(Esc(text));
}

// "Reader mode", "Channel 1: Access": the file's section as a heading.
QString SectionHeading(const QString& section) {
    const QString names = ResText(SRptSectionNames);
    // Words 0, 4 and 5 of the list are for sections outside the channels; 5 also catches any
    // section not named here.
    if (!section.startsWith(QLatin1String("channel")))
        return PickWord(names, section == QLatin1String("mode")     ? 0
                               : section == QLatin1String("relays") ? 4
                                                                    : 5);
    // "channel" has seven letters, so the character at 7 is the channel's number, a single digit.
    // "channel1_access" gives "1" and word 2; without a known ending it would be word 1.
    const QString channel = section.mid(7, 1);
    const int kind = section.endsWith(QLatin1String("_access"))  ? 2
                     : section.endsWith(QLatin1String("_radio")) ? 3
                                                                 : 1;
    return FormatText(ResText(SCfgChannelPrefix), {channel}) + QLatin1Char(' ') +
           PickWord(names, kind);
}

QString HeaderPart(const Commissioning& c) {
    const QString fields = ResText(SRptHeaderFields);
    // A template for four cells: arg returns a new string and leaves this one unchanged.
    const QString cell = QStringLiteral("<td width=\"50%\">%1<br/><b>%2</b></td>");
    return QStringLiteral("<h1 style=\"font-size: 18pt\">%1</h1>").arg(Esc(ResText(SRptTitle))) +
           Table(QStringLiteral("<tr>") + cell.arg(Esc(PickWord(fields, 0)), Esc(c.site)) +
                 cell.arg(Esc(PickWord(fields, 1)), Esc(c.gate)) + QStringLiteral("</tr><tr>") +
                 cell.arg(Esc(PickWord(fields, 2)), Esc(DateText(c.at))) +
                 cell.arg(Esc(PickWord(fields, 3)), Esc(c.installer)) + QStringLiteral("</tr>"));
}

// The serial appears in both its written forms, so the name column is narrowed to 40 percent here.
QString IdentityPart(const Commissioning& c) {
    const QString serial = fleet::SerialReadOutText(c.serial) + QStringLiteral(" (") +
                           fleet::SerialHex(c.serial) + QLatin1Char(')');
    return Heading(ResText(SRptReaderHeading)) +
           Table(Row(Word(SRptIdentityFields, 0), serial, 40) +
                 Row(Word(SRptIdentityFields, 1), c.model, 40) +
                 Row(Word(SRptIdentityFields, 2), c.firmware, 40));
}

// Walks the fields in the order of the enum and gathers rows until the section name changes. The
// fields of a section must therefore be neighbours in the enum, or its heading would appear twice.
// Fields without a value are left out, and a section with none of them gets no heading.
QString ConfigurationPart(const reader::ReaderConfig& config) {
    QString out = Heading(ResText(SRptConfigHeading));
    QString section;
    QString rows;
    // Writes the gathered rows under the heading of `section` and empties them; without rows it
    // writes nothing, as on the very first change of section.
    auto flush = [&] {
        if (!rows.isEmpty())
            out += QStringLiteral("<h3 style=\"font-size: 10pt; margin-top: 8px\">%1</h3>")
                       .arg(Esc(SectionHeading(section))) +
                   Table(rows);
        rows.clear();
    };
    bool any = false;
    for (int i = 0; i < reader::kFieldCount; ++i) {
        const auto f = static_cast<reader::Field>(i);
        const QString s = QString::fromLatin1(reader::Info(f).section);
        if (s != section) {
            // Must come before `section` changes, because the waiting rows belong to the old one.
            flush();
            section = s;
        }
        if (config.Has(f)) {
            rows += Row(reader::FieldName(f), reader::DisplayText(f, config.Get(f)));
            any = true;
        }
    }
    // No change of section follows the last one, so without this call its rows would be lost.
    flush();
    if (!any)
        out += QStringLiteral("<p>%1</p>").arg(Esc(ResText(SRptNoValues)));
    return out;
}

} // namespace

// The kind's number is its place in the word list, so the enum and SRptStepNames must keep the
// same order. Channel 0 marks a step that belongs to no single channel. The result is plain text,
// which callers escape before using it as HTML.
QString StepName(const CommissioningStep& s) {
    const QString name = Word(SRptStepNames, static_cast<int>(s.kind));
    return s.channel == 0
               ? name
               : FormatText(ResText(SRptChannelStep), {name, QString::number(s.channel)});
}

namespace {

// The place of a key in kMeasureKeys is the place of its name in the word list. A key not listed
// there is shown as it was stored, so no measurement is dropped.
QString MeasureName(const QString& key) {
    for (std::size_t i = 0; i < kMeasureKeys.size(); ++i)
        if (key == QLatin1String(kMeasureKeys[i]))
            return Word(SRptMeasureNames, static_cast<int>(i));
    return key;
}

// Values are stored as the step saw them; a yes or no is shown in the
// report's language.
QString MeasureValue(const fleet::Measurement& m) {
    // Only this one measurement is translated; a "yes" under another key stays as stored, and so
    // does any other value under this key.
    if (m.key != QLatin1String(fleet::kMeasureSynchronised))
        return m.value;
    if (m.value == QLatin1String("yes"))
        return PickWord01(ResText(SNoYes), 1);
    if (m.value == QLatin1String("no"))
        return PickWord01(ResText(SNoYes), 0);
    return m.value;
}

QString ResultCell(StepResult result) {
    // Indexed by the number of the result, as are the words: green, red, grey. A new StepResult
    // needs an entry in both lists.
    static const char* const colours[] = {"#1b6e20", "#b71c1c", "#5f5f5f"};
    return QStringLiteral("<td><b><span style=\"color: %1\">%2</span></b></td>")
        .arg(QLatin1String(colours[static_cast<int>(result)]),
             Unbroken(Word(SRptResultWords, static_cast<int>(result))));
}

QString StepsPart(const Commissioning& c) {
    const QString columns = ResText(SRptStepColumns);
    QString rows = QStringLiteral("<tr style=\"background-color: #ececec\">");
    // Adds up to 100 percent, in the order step, result, time, values.
    const char* const widths[] = {"27%", "20%", "16%", "37%"};
    for (int i = 0; i < 4; ++i)
        rows += QStringLiteral("<th align=\"left\" width=\"%1\">%2</th>")
                    .arg(QLatin1String(widths[i]), Esc(PickWord(columns, i)));
    rows += QStringLiteral("</tr>");
    for (const CommissioningStep& s : c.steps) {
        // The reason comes first, then the measurements in stored order. Each is escaped before
        // the join, so the line breaks between them remain markup.
        QStringList values;
        if (!s.reason.isEmpty())
            values << Esc(FormatText(ResText(SRptReason), {s.reason}));
        for (const fleet::Measurement& m : s.values)
            values << Esc(MeasureName(m.key) + QStringLiteral(": ") + MeasureValue(m));
        rows += QStringLiteral("<tr><td>%1</td>").arg(Esc(StepName(s))) + ResultCell(s.result) +
                QStringLiteral("<td>%1</td><td>%2</td></tr>")
                    .arg(Unbroken(TimeCell(s)), values.join(QStringLiteral("<br/>")));
    }
    return Heading(ResText(SRptStepsHeading)) + Table(rows);
}

int PassPercentOf(const CommissioningStep& s) {
    for (const fleet::Measurement& m : s.values) {
        bool ok = false;
        const int percent = m.value.toInt(&ok);
        // A value that is not a whole number is passed over, and the search goes on to the
        // default.
        if (m.key == QLatin1String(fleet::kMeasurePassPercent) && ok)
            return percent;
    }
    return kDefaultPassPercent;
}

void InsertPlots(QTextCursor& cursor, const Commissioning& c) {
    for (const CommissioningStep& s : c.steps) {
        // A radio step without cycles gets no title either, since there would be no figure below
        // it.
        if (s.kind != fleet::StepKind::Radio || s.cycles.empty())
            continue;
        // A line's space between the table above and the figure's title.
        QTextBlockFormat gap;
        // Measured with the device the layout already has, so the gap matches the printed line
        // height; the device must be set before this runs.
        gap.setTopMargin(QFontMetricsF(cursor.document()->defaultFont(),
                                       cursor.document()->documentLayout()->paintDevice())
                             .height() /
                         2);
        cursor.insertBlock(gap);
        cursor.insertHtml(
            QStringLiteral("<h3 style=\"font-size: 10pt\">%1</h3>")
                .arg(Esc(FormatText(ResText(SRptPlotTitle), {QString::number(s.channel)}))));
        // Gives the figure a paragraph of its own instead of the end of the title's line.
        cursor.insertBlock();
        RadioPlot::Insert(cursor, s.cycles, PassPercentOf(s));
    }
}

// Appends a table of three rows and two columns, one column for each signer: who signs, the line,
// and the small caption under it.
QTextFrame* InsertSignatures(QTextCursor& cursor, const Commissioning& c) {
    cursor.insertBlock();
    cursor.insertHtml(QStringLiteral("<p> </p>"));
    QTextTableFormat format;
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setBorder(0);
    format.setCellPadding(4);
    format.setTopMargin(12);
    QTextTable* table = cursor.insertTable(3, 2, format);
    const QString who = ResText(SRptSignatures);
    // The first column also names the installer. An empty name leaves the label without a colon,
    // and the second column shows its label alone.
    for (int col = 0; col < 2; ++col) {
        QTextCursor cell = table->cellAt(0, col).firstCursorPosition();
        cell.insertHtml(
            QStringLiteral("<b>%1</b>%2")
                .arg(Esc(PickWord(who, col)), col == 0 && !c.installer.isEmpty()
                                                  ? QStringLiteral(": ") + Esc(c.installer)
                                                  : QString()));
        // Room to sign, then the line the signature goes on.
        table->cellAt(1, col).firstCursorPosition().insertHtml(
            QStringLiteral("<p style=\"margin-top: 36px\">"
                           "__________________________________</p>"));
        table->cellAt(2, col).firstCursorPosition().insertHtml(
            QStringLiteral("<span style=\"font-size: 7pt\">%1</span>")
                .arg(Esc(ResText(SRptSignatureLine))));
    }
    // The table is a frame inside the document, which owns it: the pointer is good only as long as
    // the document, and the caller must not delete it.
    return table;
}

} // namespace

ReportDocument BuildReportDocument(const Commissioning& c, QPaintDevice* device, const QSizeF& page,
                                   const QString& family) {
    ReportDocument out;
    out.document = std::make_unique<QTextDocument>();
    QTextDocument& doc = *out.document;
    // Set before any text goes in, because point sizes become device units through this device's
    // resolution.
    doc.documentLayout()->setPaintDevice(device);
    doc.setUndoRedoEnabled(false);
    // The text fills `page` to its edges, so `page` has to be the printable area without the
    // paper's margins.
    doc.setDocumentMargin(0);
    // The size for text without its own; the headings and the signature captions set theirs in the
    // markup.
    doc.setDefaultFont(ReportFont(family, 9));
    doc.setPageSize(page);
    out.plot = std::make_unique<RadioPlot>(ReportFont(family, 7));
    // The layout does not own the handler, so `out` keeps it. Returning `out` moves only the
    // pointers, and the registered object stays at its address.
    doc.documentLayout()->registerHandler(RadioPlot::kObjectType, out.plot.get());

    QTextCursor cursor(&doc);
    cursor.insertHtml(HeaderPart(c) + IdentityPart(c) + ConfigurationPart(c.config) + StepsPart(c));
    // Behind the steps table, so that the plots and signatures stand below it and not in one of
    // its cells.
    cursor.movePosition(QTextCursor::End);
    InsertPlots(cursor, c);
    out.signatures = InsertSignatures(cursor, c);
    return out;
}

} // namespace report
