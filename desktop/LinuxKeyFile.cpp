#include "LinuxDesktop.h"

#include <QStandardPaths>

TIniKey::TIniKey(const QString& fileName) : FSettings(fileName, QSettings::IniFormat)
{
    // Only a complete new file may replace the old one; never write in place.
    FSettings.setAtomicSyncRequired(true);
}

QString TIniKey::DefaultFileName()
{
    // Honours XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/dorvane/dorvane.ini");
}

std::optional<std::string> TIniKey::ReadRaw(const std::string& name)
{
    const QVariant value = FSettings.value(QString::fromLocal8Bit(name));
    // Anything but plain text (a list of unquoted commas, @ByteArray, @Variant) counts as a
    // value of another type and reads as missing.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString().toLocal8Bit().toStdString();
}

bool TIniKey::WriteRaw(const std::string& name, const std::string& value)
{
    FSettings.setValue(QString::fromLocal8Bit(name), QString::fromLocal8Bit(value));
    FSettings.sync();
    return FSettings.status() == QSettings::NoError;
}
