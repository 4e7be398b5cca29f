#include "core/Exception.h"
#include "core/StrToInt.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Properties checked on every input: no crash; an accepted text's value, written in decimal, reads
// back as the same value; a refused text gives exactly the system's message about that text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const std::int32_t value = StrToInt(text);
        if (StrToInt(QString::number(value)) != value)
            std::abort();
    } catch (const EConvertError& e) {
        if (e.Message() != u'\'' + text + QStringLiteral("' is not a valid integer value"))
            std::abort();
    }
    return 0;
}
