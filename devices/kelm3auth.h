#pragma once

// The monitor handshake: the host answers the monitor's serial number enciphered under
// the shared key (the library's apcomm_authenkey1, installed from the configuration),
// which unlocks the monitor's command set, then reads its product configuration.
// Each function returns the device library's code (0 success).

#include "tkcmdsetcsafe.h"
#include "tktypes.h"

#include <QtGlobal>

// The whole handshake; config is filled only when the firmware has a product configuration.
// -10712 for a firmware the handshake does not apply to, -10188 when the monitor refuses.
INT16_T Kelm3Auth_unlock(ushort unit, TKKelm3_PRODUCT_CONFIG_STRUCT* config);

// The single steps.
// 16 characters of the firmware version text (no terminator).
INT16_T Kelm3Auth_CSAFE_get_fw_version(ushort unit, char* text);
INT16_T Kelm3Auth_CSAFE_get_serial_num(ushort unit, uint* serial);
// answer: two words; a refusing reply gives -10188.
INT16_T Kelm3Auth_CSAFE_set_authen_password(ushort unit, uint* serial, uint* answer);
INT16_T Kelm3Auth_CSAFE_get_product_configuration(ushort unit, ushort* field1, ushort* field2, uchar* field3,
                                                  uchar* field4, ushort* field5, ushort* field6);
