#!/usr/bin/env bash
# The layers hold: each target's include view lets a file include the
# headers of its own layer and the layers below, and nothing above it, nor
# a Qt Widgets header in the engine.
#
#   check_layers.sh CXX VIEWS_DIR
set -u
cxx=$1
views=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# target, header, expected: ok or refused
cases=(
  "fdat_core        joblog/fdat_input_file.h        refused"
  "fdat_joblog      coverage/coverage_map.h         refused"
  "fdat_coverage    jobdata/job_model.h             refused"
  "fdat_jobdata     report/template.h               refused"
  "fdat_jobdata     export/shapefile_export.h       refused"
  "fdat_export      report/item.h                   refused"
  "fdat_export      quality/application_quality.h   refused"
  "fdat_quality     export/shapefile_export.h       refused"
  "fdat_quality     report/item.h                   refused"
  "fdat_report      app/fdat_viewer_doc.h           refused"
  "fdat_report      platform/qt/qt_graphics.h       refused"
  "fdat_report      QtWidgets/QWidget               refused"
  "fdat_platform    core/kfx_error.h                refused"
  "fdat_platform_qt core/kfx_error.h                refused"
  "fdat_simulator   report/item.h                   refused"
  "fdat_edit        app/fdat_viewer_doc.h           refused"
  "fdat_setup       core/kfx_error.h                refused"
  "fdat_core        xml/xml.h                       refused"
  "fdat_report      xml/xml.h                       refused"
  "fdat_xml         joblog/fdat_input_file.h        refused"
  "fdat_xml         core/c_number.h                 ok"
  "fdat_edit        xml/xml.h                       ok"
  "fdat_core        platform/message_box.h          ok"
  "fdat_coverage    joblog/fdat_records.h           ok"
  "fdat_jobdata     coverage/coverage_map.h         ok"
  "fdat_report      export/shapefile_export.h       refused"
  "fdat_report      jobdata/coverage_maps.h         ok"
  "fdat_document    export/shapefile_export.h       ok"
  "fdat_report      quality/application_quality.h   ok"
  "fdat_quality     jobdata/coverage_pass.h         ok"
  "fdat_document    jobdata/job_settings.h          ok"
)
for entry in "${cases[@]}"; do
  read -r target header expected <<<"$entry"
  printf '#include <%s>\n' "$header" >"$work/probe.cpp"
  if "$cxx" -std=c++20 -fsyntax-only -I"$views/$target" "$work/probe.cpp" 2>"$work/err"; then got=ok; else got=refused; fi
  if [ "$got" = "$expected" ]; then
    echo "ok: $target including $header is $expected"
  else
    echo "FAILED: $target including $header is $got, expected $expected"
    cat "$work/err"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
