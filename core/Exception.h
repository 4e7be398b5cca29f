#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The base of every failure the program reports. Message() is the text the user sees.
class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString& Message() const noexcept { return message_; }
    // The class name as the start-up failure report prints it.
    virtual const char* ClassName() const noexcept { return "Exception"; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A text that does not denote a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EConvertError"; }
};

// An index outside a list's bounds.
class EListError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EListError"; }
};

// An object converted to a class it is not of.
class EInvalidCast : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EInvalidCast"; }
};
