/* The 150-byte module information block that Lumavo_Get_Info fills, decoded into plain
 * fields. Header only and plain C, so every face (C programs, the station core, the
 * operator program) reads the block the same way without linking anything.
 *
 *   unsigned char raw[150];
 *   LumavoInfo info;
 *   if (Lumavo_Get_Info(handle, raw) == 1) Lumavo_Decode_Info(raw, &info);
 */
#ifndef LUMAVO_INFO_H
#define LUMAVO_INFO_H

#define LUMAVO_INFO_BYTES 150

typedef struct LumavoInfo {
    /* Text fields with their zero padding removed, NUL-terminated. */
    char partNumber[21];      /* P/N, bytes 0..19 */
    char serialNumber[21];    /* S/N, bytes 20..39 */
    char manufactureDate[11]; /* M/D, bytes 40..49 */
    char firmwareVersion[9];  /* F/V, bytes 50..57 */
    char hardwareVersion[13]; /* H/V, bytes 58..69 */
    int temperatureTenths;    /* bytes 70..71, big-endian, tenths of a degree Celsius */
    char modelName[21];       /* bytes 72..91 */
    int inputChannels;        /* byte 93 */
    int powerRangeStartPm;    /* bytes 94..97, big-endian signed */
    int powerRangeStopPm;     /* bytes 98..101 */
    int clockRangeStartPm;    /* bytes 102..105 */
    int clockRangeStopPm;     /* bytes 106..109 */
} LumavoInfo;

/* Copies the non-zero bytes of a field: padding may stand anywhere in a field, and the
 * operator program has always shown the characters around it. */
static inline void Lumavo_Info_Text(const unsigned char *block, int at, int length, char *out) {
    int n = 0;
    int i;
    for (i = at; i < at + length; ++i)
        if (block[i] != 0)
            out[n++] = (char)block[i];
    out[n] = '\0';
}

static inline int Lumavo_Info_Int32(const unsigned char *block, int at) {
    const unsigned int u = (unsigned int)block[at] << 24 | (unsigned int)block[at + 1] << 16 |
                           (unsigned int)block[at + 2] << 8 | (unsigned int)block[at + 3];
    /* Two's complement without relying on an implementation-defined conversion. */
    return u <= 0x7FFFFFFFu ? (int)u : -(int)(~u) - 1;
}

static inline void Lumavo_Decode_Info(const unsigned char *block, LumavoInfo *info) {
    Lumavo_Info_Text(block, 0, 20, info->partNumber);
    Lumavo_Info_Text(block, 20, 20, info->serialNumber);
    Lumavo_Info_Text(block, 40, 10, info->manufactureDate);
    Lumavo_Info_Text(block, 50, 8, info->firmwareVersion);
    Lumavo_Info_Text(block, 58, 12, info->hardwareVersion);
    info->temperatureTenths = block[70] * 256 + block[71];
    Lumavo_Info_Text(block, 72, 20, info->modelName);
    info->inputChannels = block[93];
    info->powerRangeStartPm = Lumavo_Info_Int32(block, 94);
    info->powerRangeStopPm = Lumavo_Info_Int32(block, 98);
    info->clockRangeStartPm = Lumavo_Info_Int32(block, 102);
    info->clockRangeStopPm = Lumavo_Info_Int32(block, 106);
}

#endif
