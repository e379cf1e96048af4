// Errors the platform raises. They derive from std::runtime_error and carry a
// message meant for the user; the application shows it in a message box.
#pragma once

#include <QString>

#include <stdexcept>

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// An index outside a list or collection.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A text that is not the number or value it should be.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An operating-system call that failed.
class EOSError : public Exception {
public:
    using Exception::Exception;
};
