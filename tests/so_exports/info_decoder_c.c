/* Compiled as C: the headers must stay valid C for the callers of other languages. */
#include "lumavo.h"
#include "lumavo_info.h"

void DecodeInfoFromC(const unsigned char *block, LumavoInfo *info) {
    Lumavo_Decode_Info(block, info);
}

/* The plain names are declared for C with their argument types; sizeof type-checks each
 * call without referring to the symbol (the test loads the library by path). */
int PlainNamesDeclaredForC(void) {
    unsigned char frame[1] = {0};
    char message[1] = {0};
    float samples[1] = {0};
    int count = 0;
    return (int)(sizeof(Lumavo_TxData(0, frame, 1, 0)) + sizeof(Lumavo_RxData(0, message, &count)) +
                 sizeof(Lumavo_Is_RxData_Ready(0)) + sizeof(Lumavo_Is_TLS_On(0)) +
                 sizeof(Lumavo_Get_CH_Data(0, samples, 0, &count)) +
                 sizeof(Lumavo_Start_Scan_Raw(0, 0, 0, 0, 0)) +
                 sizeof(Lumavo_CH_Scan(0, 0, 0, 0, 0, 0, 0)) +
                 sizeof(Lumavo_Start_Logging_Data(0, 0, 0, 0, 0)) +
                 sizeof(*Lumavo_Status_Text(0))) > 0;
}
