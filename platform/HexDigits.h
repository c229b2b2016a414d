#pragma once
// The value of a hexadecimal digit, for readers of formats that write bytes
// as hex text (RTF pictures, raw profiles in PNG text).

namespace platform {

// 0 to 15, or -1 when c is no hexadecimal digit.
constexpr int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace platform
