#pragma once
// Failures of the stand-in. EBackoffice stops the start-up with its message on stderr;
// ERequisicao refuses one request with the error array the client reads.

#include <QString>
#include <stdexcept>

class EBackoffice : public std::runtime_error
{
public:
    explicit EBackoffice(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString())
        , FMensagem(mensagem)
    {
    }
    const QString& Mensagem() const noexcept { return FMensagem; }

private:
    QString FMensagem;
};

// Answered as [{"mensagemusuario": Usuario, "mensagemdesenvolvedor": Desenvolvedor}] with Status.
class ERequisicao : public EBackoffice
{
public:
    ERequisicao(int status, const QString& usuario, const QString& desenvolvedor)
        : EBackoffice(usuario)
        , FStatus(status)
        , FDesenvolvedor(desenvolvedor)
    {
    }
    int Status() const noexcept { return FStatus; }
    const QString& Usuario() const noexcept { return Mensagem(); }
    const QString& Desenvolvedor() const noexcept { return FDesenvolvedor; }

private:
    int FStatus;
    QString FDesenvolvedor;
};
