#include "store/data_file_state.h"

DataFileState dataFileState;
