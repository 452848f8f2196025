/*
 * Copies the vehicles of an older Jet database into the current one, led by questions to the user.
 * Control runs from a registry check through two possible questions to the file dialog;
 * readVehicles then turns the whole table into checked Vehicle values, and writeVehicles stores
 * them. A value that fails a check leaves through refuse as an rt::Error, which
 * ImportVersion1Vehicles shows in a message box. The registry value that ends the offer is written
 * after a successful import, when there is no version 1 key, or when the user does not want to be
 * asked again.
 */
#include "shell/data/Version1Import.h"

#include "platform/dao/Dao.h"
#include "platform/dialogs/App.h"
#include "platform/dialogs/CommonDialog.h"
#include "platform/dialogs/MsgBox.h"
#include "platform/jet/JetTable.h"
#include "runtime/Error.h"
#include "shell/data/MachineSettings.h"
#include "shell/data/Schema.h"
#include "shell/data/VehicleCounts.h"

#include <QString>
#include <QVariant>

#include <cmath>
#include <vector>

namespace mdConst {

namespace {

constexpr int kMaxVehicles = 9999;   // vehicle numbers run from 1 to 9999

// Error number 0 marks a refusal made here, so the message box shows the reason without a number
// in brackets. Because it never returns, callers such as columnOf can end with it and need no
// return value after it.
[[noreturn]] void refuse(const QString& reason) { throw rt::Error(0, reason.toStdString()); }

// One version-1 vehicle, checked and ready to be written.
struct Vehicle {
    QVariant type;
    QString name;
    QString code;
    // Holds one value per entry of WelkaSchema::VehicleDataColumns(), in that order. The first two
    // are the front and rear axle counts, which checkAxleCounts reads by index.
    std::vector<qlonglong> data;
};

// The value goes through double, so a column stored as an integer or as a floating-point number
// meets the same test: 2.0 gives 2, while 2.5 is refused.
qlonglong wholeNumber(const QVariant& value, const QString& column, const QString& vehicle, qlonglong low,
                      qlonglong high) {
    if (value.isNull())
        return 0;   // numeric columns default to 0
    bool ok = false;
    const double number = value.toDouble(&ok);
    // The range is tested before the cast below, because converting a double that does not fit
    // into qlonglong is undefined.
    if (!ok || !std::isfinite(number) || number != std::floor(number) || number < low || number > high)
        refuse(QStringLiteral("%1: die Spalte '%2' enthält '%3', erwartet ist eine ganze Zahl von %4 bis %5.")
                   .arg(vehicle, column, value.toString(), QString::number(low), QString::number(high)));
    return static_cast<qlonglong>(number);
}

// The first character the editor could not have made: a control character
// or a code point Unicode has not assigned (a damaged file), else 0.
char32_t strayCharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();   // a lone surrogate stays itself
        // A surrogate pair is joined into one code point, so that a character above U+FFFF is
        // judged by its own category and not by its halves; the extra step of i skips the second
        // half.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_NotAssigned ||
            category == QChar::Other_Surrogate)
            return c;
    }
    return 0;
}

enum class TextFault { None, Empty, TooLong, Stray };

// Reports the first fault found, in the order empty, too long, stray. Text of blanks alone counts
// as empty, but the length is taken from the untrimmed text in UTF-16 units, so outer spaces count
// and a character above U+FFFF counts twice.
TextFault faultOf(const QString& text) {
    if (text.trimmed().isEmpty())
        return TextFault::Empty;
    if (text.size() > WelkaSchema::kVehicleTextLength)
        return TextFault::TooLong;
    return strayCharacter(text) ? TextFault::Stray : TextFault::None;
}

// Names the vehicle in a refusal: by its code where that can be read, else
// by its place in the table.
QString vehicleLabel(const QVariant& code, int row) {
    const QString text = code.isNull() ? QString() : code.toString();
    if (faultOf(text) == TextFault::None)
        return QStringLiteral("Fahrzeug „%1“").arg(text);
    return QStringLiteral("Das %1. Fahrzeug der Datei").arg(row);
}

// Returns the text as it was read, outer spaces included. The cases that call refuse need no
// break, since refuse does not return.
QString checkedText(const QVariant& value, const QString& column, const QString& vehicle) {
    const QString text = value.isNull() ? QString() : value.toString();
    switch (faultOf(text)) {
    case TextFault::None:
        return text;
    case TextFault::Empty:
        refuse(QStringLiteral("%1: die Spalte '%2' ist leer.").arg(vehicle, column));
    case TextFault::TooLong:
        refuse(QStringLiteral("%1: die Spalte '%2' enthält %3 Zeichen, höchstens %4 passen.")
                   .arg(vehicle, column, QString::number(text.size()),
                        QString::number(WelkaSchema::kVehicleTextLength)));
    case TextFault::Stray:
        break;
    }
    // The scan runs again to get the code point for the message. It is shown in hexadecimal with
    // at least four digits: a tab inside a name appears as U+0009.
    refuse(QStringLiteral("%1: die Spalte '%2' enthält ein Steuerzeichen oder ein nicht vergebenes "
                          "Zeichen (U+%3); die Datei ist beschädigt.")
               .arg(vehicle, column,
                    QString::number(static_cast<uint>(strayCharacter(text)), 16).toUpper().rightJustified(4, u'0')));
}

// Gives the index of the first column with that name, ignoring case. The index fits each row of
// the same table, so one lookup serves them all.
int columnOf(const QStringList& names, const QString& name) {
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    refuse(QStringLiteral("Die Tabelle Voertuig der gewählten Datei hat keine Spalte '%1'.").arg(name));
}

// Needs both axle counts in vehicle.data and the type already set, so it is called after all the
// columns of a row have been read. The check itself belongs to the schema, and an empty result
// means the counts fit.
void checkAxleCounts(const Vehicle& vehicle, const QString& label) {
    const qlonglong front = vehicle.data[0], rear = vehicle.data[1];
    const auto fault = WelkaSchema::CheckVehicleCounts(vehicle.type.toLongLong(), front, rear);
    if (!fault)
        return;
    // A fault in the front count names the first data column, any other fault the second.
    const char* column = WelkaSchema::VehicleDataColumns()[*fault == WelkaSchema::CountFault::Front ? 0 : 1];
    refuse(QStringLiteral("%1: %2 Vorder- und %3 Hinterachsen passen nicht zum Fahrzeugtyp %4 (Spalte '%5').")
               .arg(label, QString::number(front), QString::number(rear), vehicle.type.toString(),
                    QString::fromLatin1(column)));
}

// Reads and checks every source row before anything is written.
std::vector<Vehicle> readVehicles(const QString& path) {
    const jet::TableContents source = jet::ReadTable(path, QStringLiteral("Voertuig"), kMaxVehicles);
    // All columns are looked up before the first row, so a missing column is refused even if the
    // table has no rows, and ahead of the refusal for an empty table.
    const int typeColumn = columnOf(source.columns, QStringLiteral("vty-nummer"));
    const int nameColumn = columnOf(source.columns, QStringLiteral("voe-naam"));
    const int codeColumn = columnOf(source.columns, QStringLiteral("voe-IDCode"));
    std::vector<int> dataColumns;
    for (const char* column : WelkaSchema::VehicleDataColumns())
        dataColumns.push_back(columnOf(source.columns, QString::fromLatin1(column)));

    std::vector<Vehicle> vehicles;
    int row = 0;
    for (const std::vector<QVariant>& values : source.rows) {
        // Raised before use, so the first vehicle is number 1 in a refusal that cannot name it by
        // its code.
        ++row;
        const auto at = [&](int column) { return values[static_cast<std::size_t>(column)]; };
        // Made before the checks, because each refusal for this row begins with it.
        const QString label = vehicleLabel(at(codeColumn), row);
        Vehicle vehicle;
        vehicle.type = wholeNumber(at(typeColumn), QStringLiteral("vty-nummer"), label, 1, 26);
        vehicle.name = checkedText(at(nameColumn), QStringLiteral("voe-naam"), label);
        vehicle.code = checkedText(at(codeColumn), QStringLiteral("voe-IDCode"), label);
        for (size_t i = 0; i < dataColumns.size(); ++i) {
            const QString name = QString::fromLatin1(WelkaSchema::VehicleDataColumns()[i]);
            // Columns 0 and 1 are axle counts and have their own upper limit. Whether the two suit
            // the vehicle type can be judged only after this loop, when both are known.
            const qlonglong high = i < 2 ? WelkaSchema::kMaxAxlesInAll : WelkaSchema::kMaxVehicleValue;
            vehicle.data.push_back(wholeNumber(at(dataColumns[i]), name, label, 0, high));
        }
        checkAxleCounts(vehicle, label);
        vehicles.push_back(vehicle);
    }
    // An empty table is refused, since returning no vehicles would be reported as a successful
    // import and would end the offer.
    if (vehicles.empty())
        refuse(QStringLiteral("Die Tabelle Voertuig der gewählten Datei enthält keine Fahrzeuge."));
    return vehicles;
}

// All vehicles in one transaction: a vehicle whose code exists already is
// overwritten (its number stays), any other is added.
void writeVehicles(dao::Database& target, const std::vector<Vehicle>& vehicles) {
    // Stands outside the try block, so a transaction that could not be started is not rolled back.
    target.BeginTrans();
    try {
        auto rows = target.OpenRecordset(QStringLiteral("Voertuig"), dao::dbOpenDynaset);
        for (const Vehicle& vehicle : vehicles) {
            // Whether the code is found decides only between AddNew and Edit. Either one must come
            // before the fields are set, and Update then stores the row.
            rows->FindFirst(dao::Criteria{{QStringLiteral("voe-IDCode"), vehicle.code.trimmed()}});
            if (rows->NoMatch())
                rows->AddNew();
            else
                rows->Edit();
            rows->Fields(QStringLiteral("vty-nummer")) = vehicle.type;
            rows->Fields(QStringLiteral("voe-naam")) = vehicle.name;
            rows->Fields(QStringLiteral("voe-IDCode")) = vehicle.code;
            for (size_t i = 0; i < vehicle.data.size(); ++i)
                rows->Fields(QString::fromLatin1(WelkaSchema::VehicleDataColumns()[i])) = vehicle.data[i];
            rows->Update();
        }
        rows->Close();
        target.CommitTrans();
    } catch (...) {
        // Undoes the rows already written, then passes the same error on, so that the caller can
        // still show its cause.
        target.Rollback();
        throw;
    }
}

// Ends the offer: it is made while the value is "1", and "-1" is written in its place.
void setDetectV1Done() {
    mdMain::RegSetString(QString::fromLatin1(mdMain::kSettingsKey), QString::fromLatin1(mdMain::kDetectV1),
                         QStringLiteral("-1"));
}

}  // namespace

void ImportVersion1Vehicles(dao::Database& mainDatabase) {
    try {
        // Without the version 1 key there is nothing to offer, so the matter is settled without a
        // question.
        if (!mdMain::RegKeyExists(QString::fromLatin1(mdMain::kVersion1Key))) {
            setDetectV1Done();
            return;
        }
        // A program ending on a signal declines every question for the
        // user; that No is not his, so it settles nothing.
        if (vb::MsgBox(QStringLiteral("A Welka Version 1 has been detected on your system, do you want to load "
                                      "your Version 1 vehicles in the Welka 2000 database"),
                       vb::vbYesNo | vb::vbExclamation, QStringLiteral("Welka Version 1 detected")) != vb::vbYes) {
            // Ending is tested before the second question and again after it, because the signal
            // may arrive while either box is open.
            if (!App::Ending() &&
                vb::MsgBox(QStringLiteral("Do you want to have possibility to do this the next time"),
                           vb::vbYesNo | vb::vbExclamation) == vb::vbNo &&
                !App::Ending())
                setDetectV1Done();
            return;
        }
        vb::MsgBox(QStringLiteral("Please select your Welka version 1 database (Welka.MDB)  "), vb::vbOKOnly);
    } catch (const std::exception&) {
        return;   // never fails towards start-up
    }

    const QString failure = QStringLiteral("You did not select a Welka version 1 database");
    try {
        CommonDialog dialog;
        dialog.Filter = QStringLiteral("Welka Database (Welka.MDB)|Welka.MDB|");
        dialog.Flags = CommonDialog::cdlOFNHideReadOnly | CommonDialog::cdlOFNPathMustExist |
                       CommonDialog::cdlOFNFileMustExist | CommonDialog::cdlOFNShareAware;
        // Makes a cancelled dialog throw an rt::Error with kCancelError, so that the import is not
        // tried without a chosen file.
        dialog.CancelError = true;
        dialog.ShowOpen();
        // The argument is evaluated first: readVehicles has accepted every row before
        // writeVehicles starts its transaction.
        writeVehicles(mainDatabase, readVehicles(dialog.FileName));
    } catch (const rt::Error& error) {
        QString text = failure;
        // A cancelled dialog shows the plain sentence alone. Other errors add their description,
        // and a number other than 0 follows it, so error 75 ends in " [75]".
        if (error.number() != CommonDialog::kCancelError) {
            text += QStringLiteral("\n\n") + QString::fromStdString(error.description());
            if (error.number() != 0)
                text += QStringLiteral(" [%1]").arg(error.number());
        }
        vb::MsgBox(text, vb::vbCritical);
        return;
    } catch (const std::exception& error) {
        vb::MsgBox(failure + QStringLiteral("\n\n") + QString::fromLocal8Bit(error.what()), vb::vbCritical);
        return;
    }
    // Both handlers above return, so this point is reached only after the commit. After a failure
    // the registry value stays as it was and the offer can come again.
    vb::MsgBox(QStringLiteral("Your Welka database Version 1 has been loaded"), vb::vbOKOnly);
    setDetectV1Done();
}

}  // namespace mdConst
