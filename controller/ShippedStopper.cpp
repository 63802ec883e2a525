/*
 * Hashes a file with the CNG SHA-256 provider and starts it elevated only when the digest matches
 * the expected one. StartShippedStopper keeps the file handle it hashed open until it returns,
 * across the ShellExecuteExW call, with read sharing only. The result separates a file with other
 * contents (NotShipped) from one that cannot be read or started (Failed).
 */
#include "ShippedStopper.h"

#include <bcrypt.h>
#include <shellapi.h>
#include <shlobj.h>

#include "MyFunctionsSystem.h"

namespace {

using UniqueAlgorithm =
    UniqueOf<BCRYPT_ALG_HANDLE, [](BCRYPT_ALG_HANDLE h) { BCryptCloseAlgorithmProvider(h, 0); }>;
using UniqueHash = UniqueOf<BCRYPT_HASH_HANDLE, BCryptDestroyHash>;

}  // namespace

std::optional<Sha256> Sha256Of(HANDLE file) {
    BCRYPT_ALG_HANDLE rawAlgorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&rawAlgorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        return std::nullopt;
    // The guards close the provider and the hash on every early return below.
    const UniqueAlgorithm algorithm(rawAlgorithm);
    BCRYPT_HASH_HANDLE rawHash = nullptr;
    if (BCryptCreateHash(rawAlgorithm, &rawHash, nullptr, 0, nullptr, 0, 0) != 0)
        return std::nullopt;
    const UniqueHash hash(rawHash);
    // 64 KiB per read, taken from the stack.
    unsigned char chunk[65536];
    for (;;) {
        DWORD read = 0;
        // A failed read gives no digest rather than the hash of a partial file.
        if (!ReadFile(file, chunk, sizeof chunk, &read, nullptr)) return std::nullopt;
        // A read of zero bytes marks the end of the file. An empty file hashes no data and gives
        // the digest of empty input.
        if (read == 0) break;
        if (BCryptHashData(rawHash, chunk, read, 0) != 0) return std::nullopt;
    }
    Sha256 digest;
    if (BCryptFinishHash(rawHash, digest.data(), static_cast<ULONG>(digest.size()), 0) != 0)
        return std::nullopt;
    return digest;
}

StopperStart StartShippedStopper(HWND owner, const std::wstring& path, const Sha256& expected,
                                 UniqueHandle& process) {
    // Shared for reading only: the start below may read and run it, nobody may swap it.
    const UniqueHandle held =
        OwnedFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!held) return StopperStart::Failed;
    const std::optional<Sha256> digest = Sha256Of(held.get());
    if (!digest) return StopperStart::Failed;
    if (*digest != expected) return StopperStart::NotShipped;
    const std::wstring system = GetSpecialFolderPath(CSIDL_SYSTEM);
    SHELLEXECUTEINFOW info{sizeof info};
    // NOCLOSEPROCESS makes the shell fill in hProcess, and FLAG_NO_UI keeps it from showing error
    // dialogs.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = L"runas";
    info.lpFile = path.c_str();
    info.lpDirectory = system.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return StopperStart::Failed;
    // hProcess can be null even after a successful start, in which case the handle stays empty.
    process.reset(info.hProcess);
    return StopperStart::Started;
}
