  // 업종 목록(100200)
  TRequest100200 = class(TRequest)
  private
  protected
  public
    constructor Create(const AReqJO:TJsonObject; const AResponseEvent:TRequestResponseEvent = nil); overload;
    constructor Create(
      const AResponseEvent: TRequestResponseEvent = nil); overload;

    procedure PrepareRequest; override;
    procedure ProcessResponse; override;
    procedure ProcessError(
      const AErrorCode: Integer;
      const AMsg: string); override;

  end;

implementation

// 업종 목록
{ TRequest100200}

constructor TRequest100200.Create(const AReqJO:TJsonObject; const AResponseEvent:TRequestResponseEvent = nil);
begin
  inherited Create;

  FDSOId := '100200'; 
  FOnRequestResponse := AResponseEvent;
  FReqJO.Assign(AReqJO);
  // 
end;

constructor TRequest100200.Create(
  const AResponseEvent: TRequestResponseEvent = nil);
begin
  inherited Create;

  FDSOId := '100200'; 
  FOnRequestResponse := AResponseEvent;
  //
  // 
end;

procedure TRequest100200.PrepareRequest;
begin
end;

procedure TRequest100200.ProcessResponse;
var
  I: Integer;
  LRowCount: Integer;
  LJA: TJsonArray;
  LJO: TJsonObject;
begin
  LJA := TJsonUtil.GetJA(FRespJO, 'OutBlock1');
  LRowCount := QuorelApi.GetRowCount(FDSOId, 'OutBlock1');
  for I := 0 to LRowCount - 1 do
  begin
    LJO := TJsonObject.Create;
    UpdateJOString(LJO, FDSOId, 'OutBlock1', 'upcode', I); // 업종코드, upcode, upcode, string, 3, 0, 0, 0, 0;
    LJA.Add(LJO);
  end;


  FIsReqDone := True;
  FNextReqId := -1;
  DoResponse;
end;

procedure TRequest100200.ProcessError(
  const AErrorCode: Integer;
  const AMsg: string);
begin
  inherited;
end;
