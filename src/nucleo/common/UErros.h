#pragma once
// The program's one failure style: an exception whose message is the text the user reads.
// Handlers let these propagate to the application's error display (TratarExcecao in UAplicacao).

#include <QString>
#include <stdexcept>

class EZelvo : public std::runtime_error {
public:
    explicit EZelvo(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString())
        , FMensagem(mensagem)
    {
    }
    const QString& Mensagem() const noexcept { return FMensagem; }

private:
    QString FMensagem;
};

// An operation the user chose to leave (the sign-in that an expired token brought up, closed without
// signing in): it stops like any failure, but the user has already been told why, and the error
// display shows nothing more.
class EAbandonada : public EZelvo {
public:
    using EZelvo::EZelvo;
};

// A text that does not read as the number, date or time asked for.
class EConversao : public EZelvo {
public:
    using EZelvo::EZelvo;
};

// Misuse of an in-memory table: wrong state, read-only field, value out of range, bad filter.
class ETabela : public EZelvo {
public:
    using EZelvo::EZelvo;
};

// The message of any exception, for display.
inline QString MensagemDe(const std::exception& e)
{
    if (auto* z = dynamic_cast<const EZelvo*>(&e))
        return z->Mensagem();
    return QString::fromUtf8(e.what());
}
