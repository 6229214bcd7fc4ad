#pragma once
// The program's error kinds. Each carries the text the user sees in the error box.

#include <QDir>
#include <QString>
#include <stdexcept>

class EDorvaneError : public std::runtime_error
{
public:
    explicit EDorvaneError(const QString& text)
        : std::runtime_error(text.toStdString()), FText(text)
    {
    }
    const QString& Text() const { return FText; }

private:
    QString FText;
};

// "Cannot open file "%s". %s": full path, then the system's reason.
class EFOpenError : public EDorvaneError
{
public:
    EFOpenError(const QString& path, const QString& reason)
        : EDorvaneError(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(path), reason))
    {
    }
};

// "Cannot create file "%s". %s": full path, then the system's reason.
class EFCreateError : public EDorvaneError
{
public:
    EFCreateError(const QString& path, const QString& reason)
        : EDorvaneError(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(path), reason))
    {
    }
};

// "Cannot create folder "%s". %s": the folder that could not be made, then the system's reason.
class EFolderError : public EDorvaneError
{
public:
    EFolderError(const QString& path, const QString& reason)
        : EDorvaneError(QStringLiteral("Cannot create folder \"%1\". %2")
                            .arg(QDir::toNativeSeparators(path), reason))
    {
    }
};

// "Failed to set data for '%s'": the settings key refused a value.
class ESetDataError : public EDorvaneError
{
public:
    explicit ESetDataError(const QString& name)
        : EDorvaneError(QStringLiteral("Failed to set data for '%1'").arg(name))
    {
    }
};

// A picture file that is no picture we can read.
class EInvalidGraphic : public EDorvaneError
{
public:
    EInvalidGraphic() : EDorvaneError(QStringLiteral("Bitmap image is not valid")) {}
};
