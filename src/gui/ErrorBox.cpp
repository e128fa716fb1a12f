#include "ErrorBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace quorvals {

QString ErrorBox::title() {
    // The name the program was started by: a link's own, not that of the file it leads to.
    const QStringList arguments = QCoreApplication::arguments();
    const QString started = arguments.isEmpty() || arguments.first().isEmpty()
                                ? QCoreApplication::applicationFilePath()
                                : arguments.first();
    return titleFor(QFileInfo(started).fileName());
}

QString ErrorBox::titleFor(const QString& executableName) {
    const QString name = executableName.left(executableName.indexOf(QLatin1Char('.')));
    return name.left(1) + name.mid(1).toLower();
}

QString ErrorBox::text(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ErrorBox::show(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, title(), text(message), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("errorBox"));
    // Messages carry file names and score texts from the folder: never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace quorvals
