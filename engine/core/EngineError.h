#pragma once
// How an engine call fails.
//
// EngineError: the engine answered outside 200..299. Its detail is the engine's own "detail"
// text when the reply carried one, else "Engine error (HTTP <code>).", and is shown to the user
// unchanged.
//
// EngineTransportError: no usable HTTP answer came back (engine down, refused, timed out, the
// connection dropped, or what came back was not HTTP). Its message is a plain sentence fit for
// the user; callers that know the engine is down replace it with the fixed offline text.

#include <QString>
#include <exception>
#include <string>

namespace kelmora {

class EngineError : public std::exception {
public:
    explicit EngineError(QString detail);

    const QString& detail() const { return m_detail; }
    const char* what() const noexcept override { return m_what.c_str(); }

    // "Engine error (HTTP 422)."
    static EngineError forStatus(int status);

private:
    QString m_detail;
    std::string m_what;
};

class EngineTransportError : public std::exception {
public:
    enum class Kind { timedOut, cannotConnect, connectionLost, badServerResponse, other };

    EngineTransportError(Kind kind, QString message);

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

    static EngineTransportError timedOut();
    static EngineTransportError badServerResponse();
    // A reply larger than the caller reads (badServerResponse kind).
    static EngineTransportError tooLarge(qint64 cap);

private:
    Kind m_kind;
    QString m_message;
    std::string m_what;
};

}  // namespace kelmora
