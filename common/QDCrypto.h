#pragma once
// AES-256-CBC with PKCS#7 padding over buffers and whole files. Backup
// archive members and the mobile exchange files are enciphered with it, so
// every writer and reader must use the same key and IV: they are read from
// the registry store key "SOFTWARE\DUNMARROW\KV" when the object is made,
// "CipherKey" (a 32-byte text) and "CipherIV" (32 hex digits), with the
// format's defaults when the values are missing. A value of the wrong form
// leaves the object not ready and every operation fails. The key and IV are
// never written anywhere and never logged.
//
// Each user makes its own object; one object is not shared between threads.
#include <QString>

#include "platform/WinTypes.h"

#include <memory>

struct evp_cipher_ctx_st;

class CQDCrypto
{
public:
    static constexpr DWORD kBlockSize = 16;
    // Plain text per read when enciphering: a final block plus up to 16 pad
    // bytes still fits the 2048-byte buffer.
    static constexpr DWORD kEncryptChunk = 2032;
    static constexpr DWORD kDecryptChunk = 2048;

    CQDCrypto();
    ~CQDCrypto();
    CQDCrypto(const CQDCrypto&) = delete;
    CQDCrypto& operator=(const CQDCrypto&) = delete;

    BOOL IsReady() const { return m_ready ? TRUE : FALSE; }

    // Enciphers length bytes in place. A non-final call takes a multiple of
    // 16 bytes and leaves length as it was; the final call adds 1 to 16 pad
    // bytes (bufferSize must leave room for them) and sets length to the
    // cipher length. Calls chain (CBC) until a final call, which starts the
    // next chain afresh.
    BOOL Encrypt(BYTE* buffer, DWORD& length, DWORD bufferSize, BOOL final);
    // Deciphers length bytes (a multiple of 16) in place. The final call
    // checks every pad byte, zeroes the pad bytes in the buffer and sets
    // length to the plain length.
    BOOL Decrypt(BYTE* buffer, DWORD& length, BOOL final);

    // Enciphers (encrypt set) or deciphers a whole file and returns the path
    // of the result, "" on failure. The result goes to outputPath when given,
    // else to "<name>.tmp" ("<name>(2).tmp" ...) in the private temp folder,
    // created exclusively with mode 0600; with replace set it replaces the
    // input (the result is then the input's path). A given output or the
    // replaced input is written to a temp file beside it and renamed over it
    // at the end, so a failed run leaves the input and any older output as
    // they were; a failed run removes its partial output.
    //
    // Pieces: Chained enciphers the file as one chain with one padding at
    // its end (backup archive members); Separate makes every 2032-byte piece
    // one padded 2048-byte block with the IV afresh, and an empty file 16
    // bytes (the mobile exchange files, which the phone reads piece by
    // piece).
    enum class Pieces { Chained, Separate };
    QString File(const QString& inputPath, BOOL encrypt, BOOL replace, const QString& outputPath = QString(),
                 Pieces pieces = Pieces::Chained);

private:
    enum class Chain { None, Encrypting, Decrypting };
    bool StartChain(Chain chain);
    void EndChain();

    struct CtxDeleter
    {
        void operator()(evp_cipher_ctx_st* ctx) const;
    };
    std::unique_ptr<evp_cipher_ctx_st, CtxDeleter> m_ctx;
    unsigned char m_key[32] = {};
    unsigned char m_iv[16] = {};
    bool m_ready = false;
    Chain m_chain = Chain::None;
};
