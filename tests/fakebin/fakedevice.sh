# Shared by the stand-in phone tools (sourced, not run). The test picks a scenario by writing
# its name to $HOME/fakedevice/scenario; every call is recorded in $HOME/fakedevice/calls as
# its arguments, each ended by a unit separator (\037), the call ended by a record separator
# (\036), so arguments holding quotes or line feeds come back exactly.
# Builtins only where it can be: a refresh runs these tools a dozen times per device.
state="$HOME/fakedevice"
[ -d "$state" ] || mkdir -p "$state"
scenario=two
[ -f "$state/scenario" ] && read -r scenario <"$state/scenario"

record() {
  { printf '%s\037' "${0##*/}" "$@"; printf '\036'; } >>"$state/calls"
}

# Recorded devices (values as ideviceinfo prints them).
ANNA=00008110-001A2B3C0E41801E
IPAD=5d2f7c1e9a0b4c3d8e7f6a5b4c3d2e1f0a9b8c7d
NEW=00008030-000E5D2A1BC3402E
EVE=00008120-0011223344556677

udids() {
  case "$scenario" in
    two) printf '%s\n%s\n' "$ANNA" "$IPAD" ;;
    reversed) printf '%s\n%s\n' "$IPAD" "$ANNA" ;;
    anna | hanging-info | pair-*) printf '%s\n' "$ANNA" ;;
    spaces) printf '%s\n   \n\t%s \n' "$ANNA" "$IPAD" ;;
    unpaired) printf '%s\n' "$NEW" ;;
    unpaired-beside-paired) printf '%s\n%s\n' "$NEW" "$ANNA" ;;
    locked) printf '%s\n' "$ANNA" ;;
    none) ;;
    hostile)
      printf '%s\n' "0000'; touch \$HOME/pwned; echo '" '$(touch $HOME/pwned)' "\`touch \$HOME/pwned\`" "$EVE" ;;
  esac
}

is_paired() {
  case "$1" in
    "$NEW") [ -f "$state/paired-$1" ] ;;
    *) [ "$scenario" != locked ] ;;
  esac
}

# value UDID DOMAIN KEY: prints the value, or fails as ideviceinfo does.
value() {
  if [ "$scenario" = locked ]; then
    echo "ERROR: Could not connect to lockdownd: Password protected (-17)" >&2
    return 255
  fi
  case "$1|$2|$3" in
    "$ANNA||DeviceName") echo "Anna's iPhone" ;;
    "$ANNA||ProductType") echo "iPhone15,2" ;;
    "$ANNA||ProductVersion") echo "17.4.1" ;;
    "$ANNA||BuildVersion") echo "21E236" ;;
    "$ANNA||DeviceClass") echo "iPhone" ;;
    "$ANNA||SerialNumber") echo "F2LXK0ABCD12" ;;
    "$ANNA||WiFiAddress") echo "a4:83:e7:12:34:56" ;;
    "$ANNA|com.apple.disk_usage|TotalDataCapacity") echo "255937040384" ;;
    "$ANNA|com.apple.disk_usage|TotalDataAvailable") echo "101234567168" ;;
    "$ANNA|com.apple.mobile.battery|BatteryCurrentCapacity") echo "87" ;;
    "$IPAD||DeviceName") echo "Büro iPad" ;;
    "$IPAD||ProductType") echo "iPad13,16" ;;
    "$IPAD||ProductVersion") echo "16.7.2" ;;
    "$IPAD||BuildVersion") echo "20H115" ;;
    "$IPAD||DeviceClass") echo "iPad" ;;
    "$IPAD||SerialNumber") echo "DMPXR2Q9ABCD" ;;
    "$IPAD||WiFiAddress") echo "f0:99:b6:01:02:03" ;;
    "$IPAD|com.apple.disk_usage|TotalDataCapacity") echo "63999991808" ;;
    "$IPAD|com.apple.disk_usage|TotalDataAvailable") echo "70000000000" ;;
    "$IPAD|com.apple.mobile.battery|BatteryCurrentCapacity") echo "n/a" ;;
    # Before trust a device answers only the basic questions.
    "$NEW||DeviceName") echo "New iPhone" ;;
    "$NEW||ProductType") echo "iPhone14,5" ;;
    "$NEW||ProductVersion") echo "17.0" ;;
    "$NEW||DeviceClass") echo "iPhone" ;;
    "$NEW|"*)
      if is_paired "$NEW"; then echo 1000; else
        echo "ERROR: Could not connect to lockdownd: Invalid HostID (-21)" >&2; return 255; fi ;;
    "$EVE||DeviceName") printf '%s\n' "Eve's \$(touch \$HOME/pwned); \`touch \$HOME/pwned\`" "second line" ;;
    "$EVE||ProductType") echo "iPhone16,2" ;;
    *)
      echo "ERROR: No value for $3" >&2
      return 1 ;;
  esac
}
