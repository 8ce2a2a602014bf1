#include "kelm3auth.h"

INT16_T Kelm3Auth_unlock(ushort, TKKelm3_PRODUCT_CONFIG_STRUCT*)
{
    return -10712;
}
INT16_T Kelm3Auth_CSAFE_get_fw_version(ushort, char*)
{
    return -10712;
}
INT16_T Kelm3Auth_CSAFE_get_serial_num(ushort, uint*)
{
    return -10712;
}
INT16_T Kelm3Auth_CSAFE_set_authen_password(ushort, uint*, uint*)
{
    return -10712;
}
INT16_T Kelm3Auth_CSAFE_get_product_configuration(ushort, ushort*, ushort*, uchar*, uchar*, ushort*, ushort*)
{
    return -10712;
}
