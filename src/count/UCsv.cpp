// The item list written to a ";"-separated file, and counted quantities and costs read back from one.
#include "count/UPrincipal.h"

void TfrmPrincipal::ExportarparaCSV1Click() {}

void TfrmPrincipal::ImportardeCSV1Click() {}
